#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace quorlin {

// The text of a settings file in INI form, as the user wrote it. Reading a value changes nothing;
// setting one rewrites only the line of that key (or adds one), so every other byte of the file
// (comments, blank lines, other sections and keys, their order and line ends) stays as it was.
//
// Lines: "[section]" starts a section; "key=value" is a key of the section above it; a line
// whose first character other than a blank is ";" or "#" is a comment. Where a key appears more
// than once in a section, the last one counts. Names and values are read and written in the form
// QSettings gives them (names with %XX escapes; values with backslash escapes, double quotes, a
// bare "," joining parts), so that a file written by an earlier version reads the same.
class IniText {
public:
    IniText() = default;
    explicit IniText(QByteArray bytes) : bytes_(std::move(bytes)) {}

    const QByteArray& bytes() const { return bytes_; }

    // The text after the "=" of the key, as written, without the blanks around it; std::nullopt
    // when the key is missing.
    std::optional<QByteArray> raw_value(QStringView section, QStringView key) const;
    // The key's value decoded as QSettings writes it; "" when the key is missing.
    QString value(QStringView section, QStringView key) const;
    // Writes the key's line: in place of the key's last line, else at the end of the section's
    // last part, else in a new section at the end of the file.
    void set_value(QStringView section, QStringView key, const QString& value);

    // The value decoded, and the line text of a value encoded, in the form QSettings uses.
    static QString decode(const QByteArray& raw);
    static QByteArray encode(const QString& value);

private:
    QByteArray bytes_;
};

// What reading a settings file found.
enum class SettingsFileRead {
    Read,     // a regular file (or a link to one): its bytes
    Missing,  // nothing there yet: the defaults, and the file may be made
    Refused,  // something else (a pipe, a device, a folder), or it could not be read: left alone
};

// Reads the file at native_path only if it is a regular file, asked before anything is opened
// (opening a pipe waits for a writer), and again of what was opened. Every call goes through the
// system-call seam.
SettingsFileRead read_settings_file(const QByteArray& native_path, QByteArray& bytes);

}  // namespace quorlin
