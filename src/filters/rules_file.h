#pragma once

#include "platform/file_system.h"

#include <QString>

namespace quorlin {

// What reading a file of rules gave.
struct RulesFile {
    enum class Outcome {
        Read,        // text holds the file's text
        Missing,     // nothing is there (or a link that leads nowhere): no rules, and no fault
        Unreadable,  // something is there that cannot be read: its rules are not used
    };
    Outcome outcome = Outcome::Missing;
    // The file's bytes as UTF-8; a byte that is not part of valid UTF-8 becomes the lone
    // surrogate U+DC00 + byte, as in the names of the file system layer, so that IgnoreRules
    // matches the very bytes git would.
    QString text;
};

// Whether a rules file that is a symbolic link is read through it. git reads the .gitignore files
// of a tree only where they are files of their own, and warns of a link; .git/info/exclude and
// core.excludesFile it reads through links.
enum class RulesLink { Followed, Refused };

// Reads the rules file at path (the program's form of a path) through the file system layer; a
// link refused is Unreadable. A caller that gets Unreadable logs "<full path> cannot be read; its
// rules are not used." and goes on without those rules.
RulesFile read_rules_file(const FileSystem& fs, const QString& path,
                          RulesLink link = RulesLink::Followed);

}  // namespace quorlin
