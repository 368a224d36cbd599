/*
 * Reads and edits settings text in ini form, keeping it as raw bytes and changing one line at a
 * time, so that the comments, order and line breaks of the other lines survive an edit. Each
 * lookup or edit splits the held bytes into lines afresh and searches them for the section and
 * key, so there is no index to keep in step. Names and values have separate escape rules, each
 * with an encoder and a decoder that must stay matched. Reading the file from disk is a step of
 * its own, which tells a missing file from one that cannot be read.
 */
#include "platform/ini_text.h"

#include "platform/system_calls.h"

#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quorlin {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// One line of the file: its text from begin to end, then its line break up to next.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

// The offsets point into bytes and hold only until it changes. "a\r\nb" gives {0, 1, 3} and {3, 4,
// 4}: the second line has next equal to end, which is how a last line without a break is
// recognised.
std::vector<Line> lines_of(const QByteArray& bytes) {
    std::vector<Line> lines;
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', begin);
        qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0) {
            end = bytes.size();
        }
        // Without the end > begin test, an empty line would look at the byte before its own start.
        if (end > begin && bytes.at(end - 1) == '\r') {
            --end;
        }
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

QByteArray trimmed(QByteArrayView text) {
    return text.trimmed().toByteArray();
}

int hex_value(char c);

// A section's or a key's name as QSettings writes it: letters, digits, "_", "-" and "." as they
// are, "/" as "\\", anything else as %XX or %UXXXX.
QByteArray encode_name(QStringView name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    // Goes by UTF-16 unit, so a character outside the basic plane becomes two %U groups. A space
    // gives "%20" and U+0416 gives "%U0416". As "=", "]" and blanks are all escaped, a written
    // name can be neither split nor trimmed wrongly when it is read back.
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += kHex[c / 16];
            out += kHex[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += kHex[(c >> shift) & 0xF];
            }
        }
    }
    return out;
}

// The reverse of encode_name, but lenient: a "%" without enough hex digits after it stays as plain
// text, and bytes beyond ASCII are taken as UTF-8.
QString decode_name(const QByteArray& raw) {
    QString out;
    QByteArray run;  // plain bytes, decoded together
    // Plain bytes wait in run until an escape or the end, since a UTF-8 character of several bytes
    // cannot be decoded byte by byte. Each escape has to flush first, or the text would come out
    // of order.
    const auto flush = [&] {
        out += QString::fromUtf8(run);
        run.clear();
    };
    const auto hex_at = [&raw](qsizetype at, int digits, char16_t& code) {
        if (at + digits > raw.size()) {
            return false;
        }
        code = 0;
        for (int d = 0; d < digits; ++d) {
            const int v = hex_value(raw.at(at + d));
            if (v < 0) {
                return false;
            }
            code = static_cast<char16_t>((code << 4) + v);
        }
        return true;
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        char16_t code = 0;
        if (raw.at(i) == '\\') {
            flush();
            out += u'/';
        } else if (raw.at(i) == '%' && i + 1 < raw.size() && raw.at(i + 1) == 'U' &&
                   hex_at(i + 2, 4, code)) {
            flush();
            out += QChar(code);
            // The loop adds one more, which makes the six characters of %UXXXX; likewise 2 and one
            // for %XX below.
            i += 5;
        } else if (raw.at(i) == '%' && hex_at(i + 1, 2, code)) {
            flush();
            out += QChar(code);
            i += 2;
        } else {
            run += raw.at(i);
        }
    }
    flush();
    return out;
}

// What a line is: a section's start (name set), a key (key and value set), or neither.
struct LineKind {
    std::optional<QString> section;
    std::optional<QString> key;
    QByteArray value;
};

// Only the names are decoded; the value stays raw, as its quotes and escapes still matter to
// decode. Blank lines, comments, a "[" with no "]" after it and a line that starts with "=" give
// neither a section nor a key.
LineKind kind_of(const QByteArray& bytes, const Line& line) {
    const QByteArrayView text = QByteArrayView(bytes).sliced(line.begin, line.end - line.begin);
    qsizetype first = 0;
    while (first < text.size() && is_blank(text.at(first))) {
        ++first;
    }
    LineKind kind;
    if (first == text.size() || text.at(first) == ';' || text.at(first) == '#') {
        return kind;
    }
    if (text.at(first) == '[') {
        // The last "]" closes the header, so "[a]b]" names the section "a]b".
        const qsizetype close = text.lastIndexOf(']');
        if (close > first) {
            kind.section = decode_name(trimmed(text.sliced(first + 1, close - first - 1)));
        }
        return kind;
    }
    // The first "=" splits the line, so a value may hold more of them.
    const qsizetype equals = text.indexOf('=');
    if (equals > 0) {
        kind.key = decode_name(trimmed(text.first(equals)));
        kind.value = trimmed(text.sliced(equals + 1));
    }
    return kind;
}

// Where a key's last line is, and where a new line of it would go.
struct Place {
    std::optional<std::size_t> key_line;
    std::optional<std::size_t> section_end;  // the last header or key line of the section
};

// Names are compared after decoding, with case. The scan goes on to the end of the text, so the
// last of several equal keys wins, and a section that appears twice is treated as one: in "[a] x=1
// [b] [a] x=2", one item to a line, x of a is found on the fifth line with the value 2.
Place find(const QByteArray& bytes, const std::vector<Line>& lines, QStringView section,
           QStringView key, QByteArray* value = nullptr) {
    Place place;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineKind kind = kind_of(bytes, lines[i]);
        if (kind.section) {
            inside = *kind.section == section;
            if (inside) {
                place.section_end = i;
            }
        } else if (inside && kind.key) {
            // Comments and blank lines do not move this mark, so a new key goes straight after the
            // last key, ahead of any remarks that stand before the next header.
            place.section_end = i;
            if (*kind.key == key) {
                place.key_line = i;
                if (value != nullptr) {
                    *value = kind.value;
                }
            }
        }
    }
    return place;
}

bool is_hex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The -1 lets callers test a character and read its value with one function.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Characters below limit came from quotes or escapes, or were settled earlier, and stay even when
// they are blanks.
void chop_blanks(QString& text, qsizetype limit) {
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) {
        text.chop(1);
    }
}

}  // namespace

// std::nullopt means that the key is absent; a key with nothing after its "=" gives an empty
// array.
std::optional<QByteArray> IniText::raw_value(QStringView section, QStringView key) const {
    QByteArray value;
    if (!find(bytes_, lines_of(bytes_), section, key, &value).key_line) {
        return std::nullopt;
    }
    return value;
}

// An absent key and an empty one both read as an empty string here; raw_value tells them apart.
QString IniText::value(QStringView section, QStringView key) const {
    const std::optional<QByteArray> raw = raw_value(section, key);
    return raw ? decode(*raw) : QString();
}

// Tries three places in turn: over the key's last line, after the last key or header of its
// section, or in a new section at the end. The line offsets are stale after the first change to
// bytes_, so the first two cases return at once.
void IniText::set_value(QStringView section, QStringView key, const QString& value) {
    const std::vector<Line> lines = lines_of(bytes_);
    const QByteArray line = encode_name(key) + '=' + encode(value);
    const Place place = find(bytes_, lines, section, key);
    if (place.key_line) {
        const Line& old = lines[*place.key_line];
        // Stops at old.end, which leaves the line's own break in place.
        bytes_.replace(old.begin, old.end - old.begin, line);
        return;
    }
    // New lines take the file's own line break.
    const QByteArray line_break =
        !lines.empty() && lines.front().next - lines.front().end == 2 ? "\r\n" : "\n";
    if (place.section_end) {
        const Line& after = lines[*place.section_end];
        QByteArray inserted = line + line_break;
        // Adding y=2 to "[a]\nx=1" has to give "[a]\nx=1\ny=2\n"; without the extra break the new
        // key would run on from x=1.
        if (after.next == after.end) {  // the last line, without a line break
            inserted.prepend(line_break);
        }
        bytes_.insert(after.next, inserted);
        return;
    }
    if (!bytes_.isEmpty()) {
        if (!bytes_.endsWith('\n')) {
            bytes_ += line_break;
        }
        // Sets the new section off by one blank line, unless there is one already or the text is
        // nothing but a single break.
        if (!bytes_.endsWith(line_break + line_break) && bytes_ != line_break) {
            bytes_ += line_break;
        }
    }
    bytes_ += '[' + encode_name(section) + ']' + line_break + line + line_break;
}

// Works through the value once, tracking quotes. An unquoted comma makes it a list, which is
// returned as one string joined by plain commas: "a , b" gives "a,b". A comma inside quotes is
// ordinary text.
QString IniText::decode(const QByteArray& raw) {
    QString result;
    QStringList parts;
    bool is_list = false;
    bool in_quotes = false;
    bool quoted = false;
    qsizetype chop_limit = 0;
    qsizetype i = 0;
    // Moving chop_limit up to the present length protects what has been read so far from
    // chop_blanks.
    const auto skip_blanks = [&] {
        while (i < raw.size() && is_blank(raw.at(i))) {
            ++i;
        }
        chop_limit = result.size();
    };
    skip_blanks();
    while (i < raw.size()) {
        const char c = raw.at(i);
        if (c == '\\') {
            ++i;
            if (i >= raw.size()) {
                break;
            }
            const char e = raw.at(i++);
            static constexpr char kEscapes[][2] = {
                {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool done = false;
            for (const auto& escape : kEscapes) {
                if (e == escape[0]) {
                    result += QLatin1Char(escape[1]);
                    done = true;
                    break;
                }
            }
            if (!done && e == 'x') {
                char16_t code = 0;
                // Takes as many hex digits as follow and keeps the low 16 bits, so a digit meant
                // as text must not come straight after such an escape; encode sees to that.
                while (i < raw.size() && hex_value(raw.at(i)) >= 0) {
                    code = static_cast<char16_t>((code << 4) + hex_value(raw.at(i++)));
                }
                result += QChar(code);
            } else if (!done && e >= '0' && e <= '7') {
                char16_t code = static_cast<char16_t>(e - '0');
                while (i < raw.size() && raw.at(i) >= '0' && raw.at(i) <= '7') {
                    code = static_cast<char16_t>((code << 3) + (raw.at(i++) - '0'));
                }
                result += QChar(code);
            }
            // A tab or space made by an escape is part of the value and must outlast the trimming
            // of the part's end.
            chop_limit = result.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            in_quotes = !in_quotes;
            if (!in_quotes) {
                skip_blanks();
            }
        } else if (c == ',' && !in_quotes) {
            // A part that had quotes keeps its trailing blanks; one without loses those beyond
            // chop_limit.
            if (!quoted) {
                chop_blanks(result, chop_limit);
            }
            is_list = true;
            parts << result;
            result.clear();
            quoted = false;
            ++i;
            skip_blanks();
        } else if (c == ';' && !in_quotes) {
            break;  // the rest of the line is a comment
        } else {
            // Starts one past i, because the character at i may be a comma or semicolon inside
            // quotes, and taking it here is what moves the loop on. The stop characters are all
            // ASCII, so a run never cuts a UTF-8 character in two.
            qsizetype j = i + 1;
            while (j < raw.size() && raw.at(j) != '\\' && raw.at(j) != '"' && raw.at(j) != ',' &&
                   raw.at(j) != ';') {
                ++j;
            }
            result += QString::fromUtf8(raw.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted) {
        chop_blanks(result, chop_limit);
    }
    if (is_list) {
        parts << result;
        result = parts.join(u',');
    }
    // A text that begins with "@" is written with one more.
    if (result.startsWith(QLatin1String("@@"))) {
        result.remove(0, 1);
    }
    return result;
}

// The result is made to read back through decode as the same text, on one line: line breaks and
// other control characters become escapes, and the rest is UTF-8.
QByteArray IniText::encode(const QString& value) {
    const QString text = value.startsWith(u'@') ? u'@' + value : value;
    QByteArray out;
    bool needs_quotes = false;
    bool escape_next_if_hex = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u';' || c == u',' || c == u'=') {
            needs_quotes = true;
        }
        // The reader would take a hex digit after \x or \0 as part of the code, so it is written
        // as a code too. U+0001 followed by "A" becomes "\x1\x41". The flag stays set past the
        // continue, since the next digit would join this new code in the same way.
        if (escape_next_if_hex && is_hex(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escape_next_if_hex = false;
        switch (c) {
            case u'\0':
                out += "\\0";
                escape_next_if_hex = true;
                break;
            case u'\a':
                out += "\\a";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            case u'\v':
                out += "\\v";
                break;
            case u'"':
            case u'\\':
                out += '\\';
                out += static_cast<char>(c);
                break;
            default:
                if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                    text.at(i + 1).isLowSurrogate()) {
                    // Both halves of a pair are converted together, as neither has a UTF-8 form
                    // alone; the extra step then passes over the second half.
                    out += QStringView(text).sliced(i, 2).toUtf8();
                    ++i;
                } else if (c <= 0x1F || c == 0x7F || QChar::isSurrogate(c)) {
                    // A control character, or a name's byte that is not UTF-8, held as a lone
                    // surrogate: kept as its code.
                    out += "\\x" + QByteArray::number(c, 16);
                    escape_next_if_hex = true;
                } else {
                    out += QStringView(text).sliced(i, 1).toUtf8();
                }
        }
    }
    // Unquoted, blanks at the ends would be trimmed on reading, a semicolon would start a comment
    // and a comma would split the value into a list.
    if (needs_quotes || out.startsWith(' ') || out.endsWith(' ')) {
        out = '"' + out + '"';
    }
    return out;
}

// On any result but Read, bytes is left empty, so a read that fails half-way is never taken for a
// shorter file. Only ENOENT counts as Missing; every other failure is Refused.
SettingsFileRead read_settings_file(const QByteArray& native_path, QByteArray& bytes) {
    bytes.clear();
    const SystemCalls& calls = system_calls();
    struct stat st {};
    if (calls.stat(native_path.constData(), &st) != 0) {
        return errno == ENOENT ? SettingsFileRead::Missing : SettingsFileRead::Refused;
    }
    // Checked before opening, since merely opening a device can have effects of its own.
    if (!S_ISREG(st.st_mode)) {
        return SettingsFileRead::Refused;
    }
    // Not held up should a pipe have taken the file's place since.
    const int fd = calls.open(native_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        return errno == ENOENT ? SettingsFileRead::Missing : SettingsFileRead::Refused;
    }
    SettingsFileRead result = SettingsFileRead::Read;
    // The path may lead to something else by now, so the check is repeated on the handle that is
    // actually read.
    if (calls.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = SettingsFileRead::Refused;
    }
    char buffer[1 << 14];
    while (result == SettingsFileRead::Read) {
        const ssize_t n = calls.read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no failure; the same read is made again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            result = SettingsFileRead::Refused;
        } else if (n == 0) {
            break;
        } else {
            bytes.append(buffer, n);
        }
    }
    // Every outcome after a successful open passes through here, so the handle is closed on
    // failure as well.
    calls.close(fd);
    if (result != SettingsFileRead::Read) {
        bytes.clear();
    }
    return result;
}

}  // namespace quorlin
