#include "platform/native_names.h"

namespace quorlin {

namespace {

// Encodes text for the operating system into out, which holds at least 3 * text.size() bytes.
// separators says whether "\" is a separator (a path) or cannot occur (a pattern); U+F05C is a
// "\" of the name, escaped in a pattern so that it matches only itself. Returns the number of
// bytes written, or -1 when the text cannot be encoded.
qsizetype encode_into(QStringView text, bool separators, char* out) {
    const qsizetype n = text.size();
    // No UTF-16 unit takes more than three bytes (a pair takes four for its two units).
    char* o = out;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            if (c == 0) {
                return -1;
            }
            *o++ = c == u'\\' && separators ? '/' : static_cast<char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, p[i + 1]);
            ++i;
            *o++ = static_cast<char>(0xF0 | (u >> 18));
            *o++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (c == kNativeBackslash) {
            if (!separators) {
                *o++ = '\\';
            }
            *o++ = '\\';
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate is one of our escaped native bytes, or it names nothing.
            if (c >= kNativeByteBase + 0x80 && c <= kNativeByteBase + 0xFF) {
                *o++ = static_cast<char>(c - kNativeByteBase);
            } else {
                return -1;
            }
        } else {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return o - out;
}

// Encodes text for the operating system; an empty array when the text cannot be encoded.
QByteArray encode(QStringView text, bool separators) {
    QByteArray out(3 * text.size(), Qt::Uninitialized);
    const qsizetype length = encode_into(text, separators, out.data());
    if (length < 0) {
        return {};
    }
    out.truncate(length);
    return out;
}

}  // namespace

int utf8_sequence(const unsigned char* s, std::size_t n, std::size_t i, char32_t& cp) {
    const unsigned char c = s[i];
    int length = 0;
    char32_t minimum = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
        minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
        minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + static_cast<std::size_t>(length) > n) {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char d = s[i + static_cast<std::size_t>(k)];
        if ((d & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

QByteArray native_path(QStringView path) {
    return encode(path, true);
}

QByteArray native_pattern(QStringView pattern) {
    return encode(pattern, false);
}

void NativePath::assign(QStringView path) {
    bytes_.resize(3 * path.size() + 1);
    const qsizetype length = encode_into(path, true, bytes_.data());
    valid_ = length > 0;
    length_ = valid_ ? length : 0;
    bytes_[length_] = '\0';
}

QString from_native_name(const char* name, std::size_t length) {
    QString out;
    append_from_native_name(out, name, length);
    return out;
}

void append_from_native_name(QString& out, const char* name, std::size_t length) {
    const auto* s = reinterpret_cast<const unsigned char*>(name);
    // No byte gives more than one UTF-16 unit, so this is the one allocation the name needs.
    out.reserve(out.size() + static_cast<qsizetype>(length));
    // Most names are plain ASCII: those take one copy.
    std::size_t i = 0;
    while (i < length && s[i] < 0x80 && s[i] != '\\') {
        ++i;
    }
    out.append(QLatin1StringView(name, static_cast<qsizetype>(i)));
    if (i == length) {
        return;
    }
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.append(c == '\\' ? QChar(kNativeBackslash) : QChar(c));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int n = utf8_sequence(s, length, i, cp);
        // U+F05C stands for a native "\", so the name's own U+F05C travels as escaped bytes: the
        // two never meet as one name.
        if (n == 0 || cp == kNativeBackslash) {
            out.append(QChar(static_cast<char16_t>(kNativeByteBase + c)));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(cp)) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i += static_cast<std::size_t>(n);
    }
}

}  // namespace quorlin
