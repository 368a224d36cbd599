#include "platform/shown_text.h"

#include <cstdint>
#include <cstring>
#include "platform/native_names.h"

namespace quorlin {

namespace {

constexpr char16_t kMark = 0x2426;  // before the two digits of a byte that is no UTF-8
constexpr char16_t kEscapeBase = kNativeByteBase;

bool is_control(char16_t c) {
    return c < 0x20 || c == 0x7f;
}

// Whether text[i] is a surrogate without its partner.
bool is_lone_surrogate(const QChar* text, qsizetype size, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c)) {
        return i + 1 >= size || !text[i + 1].isLowSurrogate();
    }
    return QChar::isLowSurrogate(c) && (i == 0 || !text[i - 1].isHighSurrogate());
}

bool needs_shown_form_from(const QChar* text, qsizetype size, qsizetype from) {
    for (qsizetype i = from; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (is_control(c) || c == kMark ||
            (QChar::isSurrogate(c) && is_lone_surrogate(text, size, i))) {
            return true;
        }
    }
    return false;
}

// Appends the shown form of text to out.
void append_shown(QString& out, QStringView text) {
    const QChar* const units = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i].unicode();
        if (c < 0x20) {
            out += QChar(char16_t(0x2400 + c));
        } else if (c == 0x7f) {
            out += QChar(char16_t(0x2421));
        } else if (c == kMark) {
            out += QChar(kMark);
            out += QChar(kMark);
        } else if (QChar::isSurrogate(c) && is_lone_surrogate(units, size, i)) {
            if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xff) {
                static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
                const unsigned byte = c - kEscapeBase;
                out += QChar(kMark);
                out += QChar(kDigits[byte >> 4]);
                out += QChar(kDigits[byte & 0xf]);
            } else {
                out += QChar(QChar::ReplacementCharacter);
            }
        } else {
            out += units[i];
        }
    }
}

}  // namespace

bool needs_shown_form(QStringView text) {
    // Nearly every path needs nothing, so the units are looked at four at a time in one 64-bit
    // word without a branch each: a lane below 0x20, or equal to 0x7f (zero once XORed with it),
    // sets its high bit in the differences below. A borrow into a lane comes only from a lower
    // lane that matched itself, so the answer is exact. Surrogates and the mark are only
    // candidates (a surrogate of a pair shows as it is); the units are then looked at one by one.
    constexpr std::uint64_t kOnes = 0x0001000100010001;
    constexpr std::uint64_t kHigh = 0x8000800080008000;
    const QChar* const units = text.data();
    const qsizetype size = text.size();
    std::uint64_t found = 0;
    std::uint64_t candidates = 0;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, units + i, sizeof word);
        const std::uint64_t del = word ^ (0x7f * kOnes);
        found |= ((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del);
        const std::uint64_t surrogate = (word & (0xf800 * kOnes)) ^ (0xd800 * kOnes);
        const std::uint64_t mark = word ^ (kMark * kOnes);
        candidates |= ((surrogate - kOnes) & ~surrogate) | ((mark - kOnes) & ~mark);
    }
    if ((found & kHigh) != 0) {
        return true;
    }
    return needs_shown_form_from(units, size, (candidates & kHigh) != 0 ? 0 : i);
}

qsizetype show_in_place(QString& text, qsizetype from, qsizetype length) {
    const QStringView range = QStringView(text).mid(from, length);
    if (!needs_shown_form(range)) {
        return length;  // nothing to change, and the string is not detached
    }
    QString shown;
    shown.reserve(length + 8);
    append_shown(shown, range);
    text.replace(from, length, shown);
    return shown.size();
}

QString shown_text(const QString& path) {
    if (!needs_shown_form(path)) {
        return path;
    }
    QString shown;
    shown.reserve(path.size() + 8);
    append_shown(shown, path);
    return shown;
}

}  // namespace quorlin
