#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <string>
#include <vector>

namespace quorlin {

// One rule of a list, compiled into the form that is cheapest to test while meaning exactly what
// git makes of the line.
struct IgnoreRule {
    enum class Form {
        Name,        // no wildcard and no "/": the entry's name is the literal
        Extension,   // "*.ext", the literal ".ext" holding no other ".": the name's last "." on
        NameSuffix,  // "*literal" otherwise: the name ends with the literal bytes
        NameGlob,    // a glob without "/", matched against the name
        Path,        // a "/" at the start or inside, no wildcard: the path below the rules' folder
        PathGlob,    // the same with wildcards, matched against the path below the rules' folder
    };

    Form form = Form::Name;
    bool negated = false;       // the line began with "!"
    bool folders_only = false;  // the line ended with "/"
    // The bytes the rule compares: the literal (Name, Path), the literal end (Extension,
    // NameSuffix) or the glob (NameGlob, PathGlob). A path is relative to the rules' folder,
    // without the leading "/" that anchored it, with "/" between its levels.
    std::string pattern;
    // PathGlob: how many bytes at its start the glob holds no wildcard, which any path it
    // matches begins with; the levels of a path it matches, less one (its "/"s), or -1 where
    // "**" or a "[...]" leaves that open.
    int literal_prefix = 0;
    int slashes = -1;
    // NameGlob, PathGlob: bytes without "/" that every text it matches holds one after the other
    // (empty when none is known).
    std::string needle;
    // Name and Extension: the literal as the file system layer spells a name (FileSystem), so
    // that it is compared with the names of a listing as they come.
    QString name;
};

// The rules of one source (a .gitignore, .git/info/exclude, the user's rules): one rule a line,
// read exactly as git reads a line of a .gitignore. Blank lines and lines beginning with "#" hold
// no rule; a "\r" before the line's end and spaces at its end are dropped, unless a "\" escapes
// the last one; "!" at the start negates; a "/" at the end matches folders only; a "/" at the
// start or inside anchors the rule to the folder of its source; a UTF-8 byte order mark at the
// start of the text is not part of the first line. Lines that can match nothing (empty once
// trimmed, such as "/" or "!") are left out.
//
// The text is the program's UTF-16; matching is on its UTF-8 bytes, as git's is, where a lone
// surrogate U+DC80 to U+DCFF stands for the byte that was not UTF-8 (read_rules_file). Copies
// share the compiled rules, which never change.
class IgnoreRules {
public:
    IgnoreRules() = default;
    static IgnoreRules parse(QStringView text);

    bool empty() const { return !rules_ || rules_->empty(); }
    // The rules in the order of their lines: a later one decides over an earlier one.
    const std::vector<IgnoreRule>& rules() const;

private:
    std::shared_ptr<const std::vector<IgnoreRule>> rules_;
};

// The bytes git matches for the text of rules: UTF-8, with U+DC80 to U+DCFF as the byte each
// stands for.
std::string rule_bytes(QStringView text);
// The same for a name as the file system layer spells it, where U+F05C stands for a native "\";
// appended to out.
void append_name_bytes(QStringView name, std::string& out);
// The same written to out, which has room for 3 bytes for each unit of name; returns the bytes
// written.
std::size_t write_name_bytes(QStringView name, char* out);

}  // namespace quorlin
