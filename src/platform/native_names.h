#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstddef>

namespace quorlin {

// The mapping between the program's paths and the operating system's native ones.
//
// The program's paths are UTF-16 and use "\" as the separator; a typed root may hold "/" as well,
// and both stay separators. Native names are bytes. The rules, both ways:
// - Each "\" of a path becomes "/".
// - A "\" inside a native name is held as U+F05C, so that such a name is one name, never two
//   levels, and U+F05C becomes "\" again on the way back.
// - A native name that is valid UTF-8 is decoded as such, except that its own U+F05C travels as
//   three escaped bytes (next rule), so the two never meet.
// - Each byte that is not part of valid UTF-8 (overlong forms, surrogates and values past
//   U+10FFFF included) becomes one lone surrogate U+DC00 + byte, which no valid name can produce,
//   and U+DC80 to U+DCFF become their bytes again.
// - A path that is empty, holds U+0000 or any other lone surrogate names nothing.
// So every native name maps to one path and back to itself, and two different native names never
// meet as one path.
// A "\" inside a native name, which the program's "\" separators could not tell from one: the
// private-use character that other tools also use for what a Windows name cannot hold.
inline constexpr char16_t kNativeBackslash = 0xF05C;
inline constexpr char16_t kNativeByteBase = 0xDC00;  // a byte b that is no UTF-8 is U+DC00 + b

// The native form of a path; an empty result when the path names nothing.
// The length of the valid UTF-8 sequence at s[i] (of n bytes), with its code point in cp, or 0
// when the bytes there are not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included).
int utf8_sequence(const unsigned char* s, std::size_t n, std::size_t i, char32_t& cp);

QByteArray native_path(QStringView path);
// The native form of a wildcard pattern (one name, for fnmatch): U+F05C becomes an escaped "\",
// which matches only a "\" of a name. An empty result when the pattern names nothing.
QByteArray native_pattern(QStringView pattern);
// A native name (one component, or a whole path whose separators are "/") in the program's form.
QString from_native_name(const char* name, std::size_t length);
// The same appended to out, which saves a string when the name is only a part.
void append_from_native_name(QString& out, const char* name, std::size_t length);

// A path in native form for one call, on the stack for the usual lengths: the calls made for
// every file of a run then allocate nothing.
class NativePath {
public:
    NativePath() = default;
    explicit NativePath(QStringView path) { assign(path); }

    void assign(QStringView path);

    // False when the path names nothing.
    bool valid() const { return valid_; }
    const char* c_str() const { return bytes_.constData(); }
    qsizetype length() const { return length_; }

private:
    QVarLengthArray<char, 1024> bytes_;
    qsizetype length_ = 0;
    bool valid_ = false;
};

}  // namespace quorlin
