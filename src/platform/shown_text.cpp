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

QString shown_text(const QString& path) {
    if (!has_control_characters(path)) {
        return path;
    }
    QString shown = path;
    for (QChar& c : shown) {
        const char16_t u = c.unicode();
        if (u < 0x20) {
            c = QChar(char16_t(0x2400 + u));
        } else if (u == 0x7f) {
            c = QChar(char16_t(0x2421));
        }
    }
    return shown;
}

}  // namespace quorlin
