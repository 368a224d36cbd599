#pragma once

#include "cli/output_format.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quorlin {

// What the program was asked to do by its arguments:
//
//   quorlin [LEFT [RIGHT]]
//   quorlin --compare [--content] [--export FILE [--tables LIST]]
//                     [--exclude RULE]... [--exclude-from FILE]... [--gitignore] [--hidden]
//                     LEFT RIGHT
//   quorlin --compare --format FORMAT [--only-differences] [OPTION...] LEFT RIGHT
//   quorlin --help | --version
//
// Options may come in any order before "--", which ends them; "--export=FILE", "--tables=LIST"
// and "--format=FORMAT" work too. Without --compare, the options of the Qt toolkit (-platform,
// -style...) are left for the toolkit.
struct CommandLine {
    enum class Action {
        Window,   // open the window, the folder boxes holding the folders given
        Compare,  // one comparison without a window
        Help,     // the usage on standard output
        Version,  // "quorlin <version>" on standard output
        Error,    // a bad argument: error on standard error, with the usage
    };

    Action action = Action::Window;
    QStringList folders;  // the positional arguments: none, one or two
    bool content = false;
    QString export_file;  // empty: no export
    int table_mask = 0;   // the export's tables, as the bits of the export mask

    // What the run leaves out: the user's rules, in the order given, each one rule (--exclude)
    // or a file of rules (--exclude-from), read when the run starts; the trees' own .gitignore
    // files (--gitignore); hidden entries compared too (--hidden).
    struct RuleSource {
        enum class Kind { Rule, File };
        Kind kind = Kind::Rule;
        QString text;  // the rule, or the file's path
    };
    QList<RuleSource> rule_sources;
    bool use_gitignore = false;
    bool compare_hidden = false;
    QString error;  // for Action::Error: what is wrong, in one line

    // What standard output gets: the log, or records of the results, from which identical pairs
    // may be left out.
    OutputFormat format = OutputFormat::Log;
    bool only_differences = false;
};

// Parses the arguments that follow the program's name.
CommandLine parse_command_line(const QStringList& arguments);

// The usage text, each line ending in LF.
QString command_line_usage();

// "quorlin <version>".
QString version_text();

}  // namespace quorlin
