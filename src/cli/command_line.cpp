/*
 * Turns the program's arguments into one CommandLine value that says whether to open the window,
 * compare without it, show the help or the version, or report an error. parse_command_line looks
 * ahead for --compare, because that decides which options are allowed, then walks the arguments
 * once and fills the result. Table lists and the toolkit's options go to helpers that search
 * constant tables. Rules that tie one option to another are checked after the walk, so they hold
 * whatever order the options came in. The first error ends the parse and goes back to the caller
 * as a value with its text; nothing is printed here.
 */
#include "cli/command_line.h"

#include "engine/compare_state.h"

#include <array>
#include <optional>

namespace quorlin {

namespace {

struct TableName {
    QStringView name;
    TableKind kind;
};

// The same names are spelled out in the --tables error text and in command_line_usage, so a change
// here has to be made there too. The array takes its size from kTableKindCount: a row too many
// does not compile, but a missing one leaves a row with an empty name.
constexpr std::array<TableName, kTableKindCount> kTableNames{{
    {u"only-left", TableKind::OnlyLeft},
    {u"only-right", TableKind::OnlyRight},
    {u"identical", TableKind::Identical},
    {u"content", TableKind::ContentOnly},
    {u"size", TableKind::SizeAndContent},
}};

// One bit for each table kind: five kinds give (1 << 5) - 1 = 31.
constexpr int kAllTables = (1 << kTableKindCount) - 1;

// The toolkit's own options that take a value; QApplication takes them, and their values, out of
// the arguments itself. They may be written with one dash or two.
constexpr std::array<QStringView, 13> kToolkitOptionsWithValue{
    u"platform",    u"platformpluginpath", u"platformtheme", u"plugin",  u"qwindowgeometry",
    u"qwindowicon", u"qwindowtitle",       u"session",       u"display", u"geometry",
    u"style",       u"stylesheet",         u"qmljsdebugger",
};
constexpr std::array<QStringView, 2> kToolkitFlags{u"reverse", u"widgetcount"};

// How many arguments, from this one on, a toolkit option takes up; 0 when it is none.
int toolkit_option_length(const QString& argument, bool value_follows) {
    QStringView name(argument);
    // Both "-style" and "--style" become "style". The caller passes only arguments that begin with
    // a dash, so the first character can be cut unseen.
    name = name.mid(name.startsWith(u"--") ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    const QStringView bare = equals < 0 ? name : name.left(equals);
    for (QStringView option : kToolkitOptionsWithValue) {
        if (bare == option) {
            // "-style=x" carries its value and takes up one argument, "-style x" takes up two. As
            // the last argument "-style" counts as one, so the caller never steps past the end.
            return equals >= 0 || !value_follows ? 1 : 2;
        }
    }
    for (QStringView flag : kToolkitFlags) {
        // Flags are matched with the whole name, not the part before "=", so "-reverse=1" is not
        // taken for a toolkit option.
        if (name == flag) {
            return 1;
        }
    }
    return 0;
}

// The mask of a comma-separated list of table names, or -1 with the name that is not one.
int table_mask_of(const QString& list, QString& bad) {
    int mask = 0;
    // split keeps empty parts, so an empty list or a trailing comma, as in "size,", gives an empty
    // item, which is refused like any unknown name.
    for (const QString& item : list.split(u',')) {
        if (item == QLatin1String("all")) {
            mask |= kAllTables;
            continue;
        }
        bool found = false;
        for (const TableName& t : kTableNames) {
            if (item == t.name) {
                // Bits are joined with OR, so a table named twice, or named beside "all", does no
                // harm.
                mask |= mask_bit(t.kind);
                found = true;
            }
        }
        if (!found) {
            bad = item;
            // No valid list gives a negative mask, so -1 cannot be mistaken for one. The first bad
            // name ends the search and is the one reported.
            return -1;
        }
    }
    return mask;
}

// Starts from a fresh CommandLine, so nothing parsed before the error reaches the caller.
CommandLine error(const QString& text) {
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = text;
    return line;
}

}  // namespace

CommandLine parse_command_line(const QStringList& arguments) {
    // Known before the main loop starts because the loop accepts the toolkit's options only
    // without --compare, and --compare may stand after them. The search ends at "--", since what
    // follows it is a folder even when it is spelled like an option.
    const bool compare = [&] {
        for (const QString& a : arguments) {
            if (a == QLatin1String("--")) {
                return false;
            }
            if (a == QLatin1String("--compare")) {
                return true;
            }
        }
        return false;
    }();

    CommandLine line;
    line.action = compare ? CommandLine::Action::Compare : CommandLine::Action::Window;
    // These record that an option was given, which its value alone cannot tell: "--format log"
    // without --compare must be refused although log is also the default.
    bool tables_given = false;
    bool filters_given = false;
    bool format_given = false;
    bool options_end = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // A lone "-" and an empty argument count as folders, as does everything after "--". How
        // many folders are allowed is checked after the loop.
        if (options_end || a == QLatin1String("-") || !a.startsWith(u'-')) {
            line.folders << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            options_end = true;
            continue;
        }
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // Returned at once in a fresh value, so the rest of the line is not looked at: "--help
            // --bogus" shows the help, while "--bogus --help" reports the unknown option.
            CommandLine help;
            help.action = CommandLine::Action::Help;
            return help;
        }
        if (a == QLatin1String("--version")) {
            CommandLine version;
            version.action = CommandLine::Action::Version;
            return version;
        }
        if (a == QLatin1String("--compare")) {
            // Already counted by the search above; skipped here so that it is not reported as
            // unknown.
            continue;
        }
        if (a == QLatin1String("--content")) {
            line.content = true;
            continue;
        }
        // An option with a value: "--name VALUE" or "--name=VALUE".
        const auto value_of = [&](QLatin1StringView name, QString& value) {
            // Gives 1 with the value filled in, 0 when the argument is not this option, and -1
            // when the name stands last with no value after it. The separate form moves i on to
            // the value, whatever it looks like, so "--exclude -x" has the rule "-x".
            if (a == name) {
                if (i + 1 >= arguments.size()) {
                    return -1;
                }
                value = arguments.at(++i);
                return 1;
            }
            // The "=" is part of the test, so "--exclude-from=f" is not taken for --exclude. Only
            // the first "=" splits: "--export=a=b" names the file "a=b".
            if (a.startsWith(name + u'=')) {
                value = a.mid(name.size() + 1);
                return 1;
            }
            return 0;
        };
        QString value;
        if (const int got = value_of(QLatin1StringView("--export"), value); got != 0) {
            // An empty name is refused because the checks after the loop read an empty export_file
            // as no export asked for.
            if (got < 0 || value.isEmpty()) {
                return error(QStringLiteral("--export needs a file name"));
            }
            line.export_file = value;
            continue;
        }
        if (const int got = value_of(QLatin1StringView("--tables"), value); got != 0) {
            if (got < 0) {
                return error(QStringLiteral("--tables needs a list of tables"));
            }
            QString bad;
            const int mask = table_mask_of(value, bad);
            if (mask < 0) {
                return error(QStringLiteral("unknown table \"%1\" in --tables; the tables are "
                                            "only-left, only-right, identical, content, size, all")
                                 .arg(bad));
            }
            // A second --tables replaces the first, unlike the --exclude rules, which add up.
            line.table_mask = mask;
            tables_given = true;
            continue;
        }
        // What the run leaves out.
        if (a == QLatin1String("--gitignore")) {
            line.use_gitignore = true;
            filters_given = true;
            continue;
        }
        if (a == QLatin1String("--hidden")) {
            line.compare_hidden = true;
            filters_given = true;
            continue;
        }
        if (const int got = value_of(QLatin1StringView("--exclude"), value); got != 0) {
            if (got < 0) {
                return error(QStringLiteral("--exclude needs a rule"));
            }
            if (value.contains(u'\n') || value.contains(u'\r')) {
                return error(QStringLiteral(
                    "--exclude takes one rule, without a line break; --exclude-from reads a "
                    "file of them"));
            }
            // Rules and rule files share one list, in the order given. In git's rules the last
            // match decides, so "*.o" then "!keep.o" keeps keep.o, and the reverse order does not.
            line.rule_sources.append({CommandLine::RuleSource::Kind::Rule, value});
            filters_given = true;
            continue;
        }
        if (const int got = value_of(QLatin1StringView("--exclude-from"), value); got != 0) {
            if (got < 0 || value.isEmpty()) {
                return error(QStringLiteral("--exclude-from needs a file name"));
            }
            // Only the name is stored; the file is not read while parsing.
            line.rule_sources.append({CommandLine::RuleSource::Kind::File, value});
            filters_given = true;
            continue;
        }

        // The form of standard output.
        if (const int got = value_of(QLatin1StringView("--format"), value); got != 0) {
            if (got < 0) {
                return error(QStringLiteral("--format needs a format"));
            }
            const std::optional<OutputFormat> format = output_format_named(value);
            if (!format) {
                return error(QStringLiteral("unknown format \"%1\" in --format; the formats are "
                                            "log, tsv, csv, jsonl, nul")
                                 .arg(value));
            }
            line.format = *format;
            format_given = true;
            continue;
        }
        if (a == QLatin1String("--only-differences")) {
            line.only_differences = true;
            continue;
        }
        if (!compare) {
            if (const int length = toolkit_option_length(a, i + 1 < arguments.size()); length > 0) {
                // The loop's own ++i counts for one argument, so only the rest is added: for
                // "-style x" the length is 2, i moves by 1 here and by 1 in the loop. The option
                // is not stored, as QApplication reads it itself.
                i += length - 1;
                continue;
            }
        }
        return error(QStringLiteral("unknown option %1").arg(a));
    }

    if (format_given || line.only_differences) {
        if (!compare) {
            return error(QStringLiteral("--format and --only-differences need --compare"));
        }
        // Tested here and not where the option is read, because --format may come after
        // --only-differences. Without any --format the form is still log, so that is refused too.
        if (line.only_differences && line.format == OutputFormat::Log) {
            return error(QStringLiteral("--only-differences needs a --format other than log"));
        }
    }
    if (!compare) {
        if (line.content || !line.export_file.isEmpty() || tables_given) {
            return error(QStringLiteral("--content, --export and --tables need --compare"));
        }
        if (filters_given) {
            return error(QStringLiteral(
                "--exclude, --exclude-from, --gitignore and --hidden need --compare"));
        }
        // None, one or two folders will do for the window.
        if (line.folders.size() > 2) {
            return error(QStringLiteral("at most two folders, LEFT and RIGHT"));
        }
        return line;
    }
    // From here on the run is a comparison. A table list has meaning only for the exported file,
    // so it is refused without one.
    if (tables_given && line.export_file.isEmpty()) {
        return error(QStringLiteral("--tables needs --export"));
    }
    if (line.folders.size() != 2) {
        return error(QStringLiteral("--compare needs two folders, LEFT and RIGHT"));
    }
    return line;
}

// The table names, formats and options here are written by hand and must follow the parser. The
// text holds "%s" in its last example, so it must be printed as plain text, never used as a printf
// format.
QString command_line_usage() {
    return QStringLiteral(
        "Usage: quorlin [LEFT [RIGHT]]\n"
        "       quorlin --compare [--content] [--export FILE [--tables LIST]]\n"
        "                         [--exclude RULE]... [--exclude-from FILE]... [--gitignore]\n"
        "                         [--hidden] LEFT RIGHT\n"
        "       quorlin --compare --format FORMAT [--only-differences] [OPTION...] LEFT RIGHT\n"
        "\n"
        "Without --compare, opens the window with LEFT and RIGHT in the two folder boxes.\n"
        "\n"
        "  --compare      compare LEFT and RIGHT without a window; the log goes to standard\n"
        "                 output, line by line\n"
        "  --content      compare the bytes of files of the same size too (by default only\n"
        "                 the sizes are compared, as with Ignore Content ticked)\n"
        "  --export FILE  write the date, the log and the chosen tables to FILE, as File,\n"
        "                 Export Log does; an existing file is replaced\n"
        "  --tables LIST  the tables to export, separated by commas: only-left, only-right,\n"
        "                 identical, content, size, or all\n"
        "  --exclude RULE\n"
        "                 leave out of both trees what RULE names: one line of a .gitignore\n"
        "                 file, read as git reads it, relative to each of the two folders\n"
        "                 (\"build/\", \"*.o\", \"/docs/*.html\", \"!keep.o\"); may be given "
        "again\n"
        "  --exclude-from FILE\n"
        "                 the same for every line of FILE; a FILE that is missing or cannot\n"
        "                 be read is trouble, and nothing is compared\n"
        "  --gitignore    also leave out what the trees' own .gitignore files and each\n"
        "                 tree's .git/info/exclude leave out, as git does in a checkout of\n"
        "                 each tree, and every .git; a .gitignore can bring back with \"!\"\n"
        "                 what --exclude left out\n"
        "  --hidden       compare hidden files and folders too (names beginning with \".\")\n"
        "  --format FORMAT\n"
        "                 what standard output gets: log (the default), or one record per\n"
        "                 path in tsv, csv, jsonl or nul (below); the log's check messages\n"
        "                 still go to standard error\n"
        "  --only-differences\n"
        "                 leave the identical pairs out of the records\n"
        "  --help         show this help and exit\n"
        "  --version      show the version and exit\n"
        "\n"
        "With --exclude, --exclude-from, --gitignore or --hidden, the log says how many files\n"
        "and folders were left out of each tree. The window's own filters are never used here.\n"
        "\n"
        "Exit status: 0 when no pair differs and no file is on one side only, 1 when some\n"
        "do, 2 on trouble or when a file or folder could not be read (the comparison is\n"
        "then incomplete), 130 when interrupted (Ctrl+C stops the run as Stop does).\n"
        "\n"
        "Records: one per path, in the run's order (left paths, then the paths only the\n"
        "right has), each written as soon as it is decided: the status (only-left,\n"
        "only-right, identical, content, size, or unreadable for what could not be read),\n"
        "the path relative to the roots with \"/\" between folders, in the name's own\n"
        "bytes, and the sizes on the left and on the right (empty, or null, where a side\n"
        "has no file).\n"
        "  tsv    a header line, then one line a record, fields separated by TABs; a path\n"
        "         holding a control character, a TAB, a \" or a \\, or bytes that are not\n"
        "         UTF-8, is quoted as git quotes it (\\t, \\n, \\\", \\\\, octal for others):\n"
        "    status\tpath\tleft_size\tright_size\n"
        "    content\tdocs/a.txt\t120\t120\n"
        "    only-left\t\"two\\nlines.txt\"\t7\t\n"
        "  csv    RFC 4180: a header row, CR LF line ends, every path quoted with its \"\n"
        "         doubled; a path that is not UTF-8, or that begins with \", is given in the\n"
        "         quoted form of tsv (its value then begins with \"):\n"
        "    status,path,left_size,right_size\n"
        "    only-right,\"b \"\"draft\"\".txt\",,5\n"
        "  jsonl  one JSON object a line: a header, one entry a record, and a summary with\n"
        "         the report's counts (examined, identical, different, only_left,\n"
        "         only_right), unreadable and stopped; a path that is not UTF-8 is\n"
        "         {\"bytes\":\"<base64>\"} in place of the string:\n"
        "    "
        "{\"type\":\"header\",\"version\":1,\"left\":\"/l\",\"right\":\"/r\",\"content\":true}\n"
        "    "
        "{\"type\":\"entry\",\"status\":\"size\",\"path\":\"y.txt\",\"left_size\":5,\"right_size\":"
        "7}\n"
        "  nul    status and path, each ended by a NUL byte, no header, for xargs -0:\n"
        "    quorlin --compare --format nul L R | xargs -0 -n 2 printf '%s: %s\\n'\n");
}

QString version_text() {
    // The two literals are joined at compile time, so QUORLIN_VERSION must be a macro that expands
    // to a string literal.
    return QStringLiteral("quorlin " QUORLIN_VERSION);
}

}  // namespace quorlin
