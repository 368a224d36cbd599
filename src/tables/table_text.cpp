#include "tables/table_text.h"

namespace quorlin {

namespace {

constexpr QStringView kNoEntries = u"No entries.";
// What each entry gains over its own text: the TAB after its last field, and CR LF.
constexpr QStringView kLineEnd = u"\t\r\n";

}  // namespace

qsizetype table_text_length(const ResultTable& table) {
    if (table.empty()) {
        return kNoEntries.size();
    }
    qsizetype length = 0;
    for (const QString& entry : table) {
        length += entry.size() + kLineEnd.size();
    }
    return length;
}

void append_table_text(QString& out, const ResultTable& table) {
    if (table.empty()) {
        out += kNoEntries;
        return;
    }
    out.reserve(out.size() + table_text_length(table));
    for (const QString& entry : table) {
        // The fields joined by TAB are the entry with each "&" turned into a TAB, so the entry is
        // copied whole and its separators are changed in place.
        const qsizetype start = out.size();
        out += entry;
        QChar* const first = out.data() + start;
        QChar* const last = first + entry.size();
        for (QChar* c = first; c != last; ++c) {
            if (*c == u'&') {
                *c = u'\t';
            }
        }
        out += kLineEnd;
    }
}

QString table_text(const ResultTable& table) {
    QString text;
    append_table_text(text, table);
    return text;
}

}  // namespace quorlin
