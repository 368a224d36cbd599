#include "platform/shown_text.h"

namespace quorlin {

namespace {

bool is_control(char16_t c) {
    return c < 0x20 || c == 0x7f;
}

}  // namespace

bool has_control_characters(QStringView path) {
    for (const QChar c : path) {
        if (is_control(c.unicode())) {
            return true;
        }
    }
    return false;
}

void show_in_place(QString& text, qsizetype from, qsizetype length) {
    if (!has_control_characters(QStringView(text).mid(from, length))) {
        return;  // nothing to change, and the string is not detached
    }
    QChar* const begin = text.data() + from;
    for (QChar* c = begin; c != begin + length; ++c) {
        const char16_t u = c->unicode();
        if (u < 0x20) {
            *c = QChar(char16_t(0x2400 + u));
        } else if (u == 0x7f) {
            *c = QChar(char16_t(0x2421));
        }
    }
}

QString shown_text(const QString& path) {
    if (!has_control_characters(path)) {
        return path;
    }
    QString shown = path;
    show_in_place(shown, 0, shown.size());
    return shown;
}

}  // namespace quorlin
