#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable GoogleTest messages for Qt's text types: the text itself, quoted, with CR and LF shown
// as escapes, instead of a dump of UTF-16 code units. Found by argument-dependent lookup.
inline void PrintTo(const QString& text, std::ostream* os) {
    QString shown = text;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{";
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i == 0 ? "\n  " : ",\n  ");
        PrintTo(list.at(i), os);
    }
    *os << (list.isEmpty() ? "}" : "\n}");
}
