#include "platform/shown_text.h"

#include <cstdint>
#include <cstring>

namespace quorlin {

namespace {

bool is_control(char16_t c) {
    return c < 0x20 || c == 0x7f;
}

}  // namespace

bool has_control_characters(QStringView path) {
    // Nearly every path has none, so the units are looked at four at a time in one 64-bit word
    // without a branch each: a lane below 0x20, or equal to 0x7f (zero once XORed with it), sets
    // its high bit in the differences below. A borrow into a lane comes only from a lower lane that
    // matched itself, so the answer is exact.
    constexpr std::uint64_t kOnes = 0x0001000100010001;
    constexpr std::uint64_t kHigh = 0x8000800080008000;
    const QChar* const text = path.data();
    const qsizetype size = path.size();
    std::uint64_t found = 0;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        const std::uint64_t del = word ^ (0x7f * kOnes);
        found |= ((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del);
    }
    if ((found & kHigh) != 0) {
        return true;
    }
    for (; i < size; ++i) {
        if (is_control(text[i].unicode())) {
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
