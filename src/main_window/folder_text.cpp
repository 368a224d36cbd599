#include "main_window/folder_text.h"

#include <QDir>

#include <algorithm>

namespace quorlin {

QString expand_home(const QString& text) {
    if (!text.startsWith(u'~')) {
        return text;
    }
    const QString rest = text.mid(1);
    if (!rest.isEmpty() && !rest.startsWith(u'/') && !rest.startsWith(u'\\')) {
        return text;  // "~name" is a name of its own
    }
    QString home = QDir::toNativeSeparators(QDir::homePath());
    if (rest.isEmpty()) {
        return home;
    }
    // A home of "/" must not give "//folder".
    if (home.endsWith(u'/') || home.endsWith(u'\\')) {
        home.chop(1);
    }
    return home + rest;
}

QString folder_of_file(const QString& name) {
    const qsizetype last = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    return name.left(last + 1);
}

}  // namespace quorlin
