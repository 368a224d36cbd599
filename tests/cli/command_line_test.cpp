// The command line: what the arguments ask for, and quorlin --compare run in this process over real
// trees, with its standard output and standard error caught in files.

#include "cli/command_line.h"
#include "cli/compare_command.h"
#include "cli/console_ui_services.h"
#include "engine/compare_state.h"
#include "interrupting_ui.h"
#include "support/qt_printers.h"
#include "support/temp_tree.h"
#include "support/unprivileged.h"
#include "support/worked_example.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin {
namespace {

using Action = CommandLine::Action;

// The bits of table_mask, written out as plain numbers so that what the parser returns is checked
// against values it does not supply. 1 + 2 + 4 + 8 + 16 = 31, so kAll is the five below together;
// --tables=size,only-left must give 16 | 1 = 17.
constexpr int kAll = 31;
constexpr int kOnlyLeft = 1;
constexpr int kOnlyRight = 2;
constexpr int kIdentical = 4;
constexpr int kContent = 8;
constexpr int kSize = 16;

// One row of the parse table: the arguments, then what parse_command_line must make of them. The
// rows are filled by position, so the order of the fields matters. The fields after action count
// for Window and Compare; in rows for Help and Version they are fillers.
struct ParseCase {
    QStringList arguments;
    Action action;
    QStringList folders;
    bool content;
    QString export_file;
    int mask;
};

// Each row is parsed on its own. Together they hold that options may stand before, between or
// after the folders, that a value may follow its option or be joined to it with =, that everything
// after -- is a folder, and that a lone - is a folder too.
TEST(CommandLineParse, WhatTheArgumentsAskFor) {
    const QString none;
    // Where a folder follows a toolkit option, the row also shows how much the option takes:
    // -platform swallows offscreen, while --style=Fusion and -reverse must leave the next argument
    // alone, or /r would be lost. Rows with --export but without --tables expect a mask of 0, not
    // kAll. --content before --compare is accepted, so whether it is allowed can be judged only
    // once all arguments are read.
    const ParseCase cases[] = {
        {{}, Action::Window, {}, false, none, 0},
        {{"/l"}, Action::Window, {"/l"}, false, none, 0},
        {{"/l", "/r"}, Action::Window, {"/l", "/r"}, false, none, 0},
        // The toolkit's own options stay for the toolkit, with their values.
        {{"-platform", "offscreen", "/l", "--style=Fusion", "-reverse", "/r"},
         Action::Window,
         {"/l", "/r"},
         false,
         none,
         0},
        {{"--", "-l", "--compare"}, Action::Window, {"-l", "--compare"}, false, none, 0},
        {{"-", "/r"}, Action::Window, {"-", "/r"}, false, none, 0},
        {{"--compare", "/l", "/r"}, Action::Compare, {"/l", "/r"}, false, none, 0},
        {{"/l", "--content", "/r", "--compare"}, Action::Compare, {"/l", "/r"}, true, none, 0},
        {{"--compare", "--export", "out.txt", "/l", "/r"},
         Action::Compare,
         {"/l", "/r"},
         false,
         "out.txt",
         0},
        {{"--compare", "--export=o", "--tables=size,only-left", "/l", "/r"},
         Action::Compare,
         {"/l", "/r"},
         false,
         "o",
         kSize | kOnlyLeft},
        {{"--compare", "--export", "o", "--tables", "identical,only-right,content", "a", "b"},
         Action::Compare,
         {"a", "b"},
         false,
         "o",
         kIdentical | kOnlyRight | kContent},
        {{"--compare", "--export", "o", "--tables", "all", "a", "b"},
         Action::Compare,
         {"a", "b"},
         false,
         "o",
         kAll},
        {{"--compare", "--", "--x", "-"}, Action::Compare, {"--x", "-"}, false, none, 0},
        {{"--help", "--bogus"}, Action::Help, {}, false, none, 0},
        {{"--compare", "-h"}, Action::Help, {}, false, none, 0},
        {{"--version"}, Action::Version, {}, false, none, 0},
    };
    for (const ParseCase& c : cases) {
        // Names the row in a failure message, since the checks below are the same for all rows.
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine line = parse_command_line(c.arguments);
        EXPECT_EQ(line.action, c.action);
        // This also covers --help followed by --bogus: once help is asked for, an unknown option
        // after it is not an error.
        EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
        // Help and Version do not use the folders and options, so what the parser leaves in those
        // fields is not fixed here.
        if (c.action == Action::Window || c.action == Action::Compare) {
            EXPECT_EQ(line.folders, c.folders);
            EXPECT_EQ(line.content, c.content);
            EXPECT_EQ(line.export_file, c.export_file);
            EXPECT_EQ(line.table_mask, c.mask);
        }
    }
}

// Each row must end in Action::Error with a message that contains the given text. The match is on
// a part of the message, so words around it may change without breaking the test.
TEST(CommandLineParse, BadArgumentsSayWhatIsWrong) {
    // Several rows have a near neighbour that is valid. "size,sizes" fails on its second name
    // although the first is good, and "size," fails on the empty name after the comma. --export=
    // with nothing after it counts as a missing file name. A line feed or a carriage return inside
    // --exclude is refused, because the option stands for a single rule.
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x", "/l"}, "unknown option -x"},
        // The toolkit's options mean nothing to a run without a window.
        {{"--compare", "-platform", "offscreen", "/l", "/r"}, "unknown option -platform"},
        {{"--compare", "/l"}, "--compare needs two folders"},
        {{"--compare", "/l", "/r", "/x"}, "--compare needs two folders"},
        {{"--compare"}, "--compare needs two folders"},
        {{"/l", "/r", "/x"}, "at most two folders"},
        {{"--content", "/l", "/r"}, "need --compare"},
        {{"--export", "o", "/l", "/r"}, "need --compare"},
        {{"--compare", "/l", "/r", "--export"}, "--export needs a file name"},
        {{"--compare", "--export=", "/l", "/r"}, "--export needs a file name"},
        {{"--compare", "--tables", "all", "/l", "/r"}, "--tables needs --export"},
        {{"--compare", "--export", "o", "--tables", "size,sizes", "a", "b"},
         "unknown table \"sizes\""},
        {{"--compare", "--export", "o", "--tables", "size,", "a", "b"}, "unknown table \"\""},
        {{"--compare", "--export", "o", "/l", "/r", "--tables"}, "--tables needs a list"},
        {{"--compare", "/l", "/r", "--exclude"}, "--exclude needs a rule"},
        {{"--compare", "--exclude", "a\nb", "/l", "/r"}, "--exclude takes one rule"},
        {{"--compare", "--exclude=a\r", "/l", "/r"}, "--exclude takes one rule"},
        {{"--compare", "/l", "/r", "--exclude-from"}, "--exclude-from needs a file name"},
        {{"--compare", "--exclude-from=", "/l", "/r"}, "--exclude-from needs a file name"},
        {{"--gitignore", "/l", "/r"}, "need --compare"},
        {{"--hidden", "/l"}, "need --compare"},
        {{"--exclude", "x", "/l"}, "need --compare"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine line = parse_command_line(c.arguments);
        EXPECT_EQ(line.action, Action::Error);
        EXPECT_TRUE(line.error.contains(QLatin1String(c.says))) << line.error.toStdString();
    }
}

// The filters: the user's rules in the order given, one rule or one file of rules at a time.
TEST(CommandLineParse, TheFilterOptions) {
    using Kind = CommandLine::RuleSource::Kind;
    // Without any filter option there are no rules, and neither .gitignore files nor hidden files
    // are asked for.
    const CommandLine none = parse_command_line({"--compare", "/l", "/r"});
    EXPECT_TRUE(none.rule_sources.isEmpty());
    EXPECT_FALSE(none.use_gitignore);
    EXPECT_FALSE(none.compare_hidden);

    // The filter options are scattered among the folders and --compare on purpose: their order
    // relative to each other must survive. The empty --exclude is accepted as a rule, unlike an
    // empty --exclude-from, which is an error.
    const CommandLine line = parse_command_line(
        {"--exclude", "*.o", "--compare", "--exclude-from", "rules.txt", "/l", "--exclude=!a.o",
         "--gitignore", "--exclude", "", "--exclude-from=more", "--hidden", "/r"});
    ASSERT_EQ(line.action, Action::Compare) << line.error.toStdString();
    EXPECT_EQ(line.folders, (QStringList{"/l", "/r"}));
    // Rules and files of rules share one list instead of one list each. Two lists would lose
    // whether "!a.o" came after rules.txt, and with it which of the two decides.
    const std::vector<std::pair<Kind, QString>> expected = {
        {Kind::Rule, "*.o"}, {Kind::File, "rules.txt"}, {Kind::Rule, "!a.o"},
        {Kind::Rule, ""},    {Kind::File, "more"},
    };
    // Has to stop the test on a mismatch: the loop below indexes rule_sources up to the expected
    // size and would read past the end of a shorter list.
    ASSERT_EQ(line.rule_sources.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(line.rule_sources[static_cast<qsizetype>(i)].kind, expected[i].first) << i;
        EXPECT_EQ(line.rule_sources[static_cast<qsizetype>(i)].text, expected[i].second) << i;
    }
    EXPECT_TRUE(line.use_gitignore);
    EXPECT_TRUE(line.compare_hidden);
}

// Holds the first line of the usage exactly and otherwise checks that the options are mentioned,
// so the explanations may be reworded freely.
TEST(CommandLineParse, UsageAndVersion) {
    const QString usage = command_line_usage();
    EXPECT_TRUE(usage.startsWith(QStringLiteral("Usage: quorlin [LEFT [RIGHT]]\n")));
    // The entry with only-left and only-right is not an option: it makes sure that the names
    // --tables accepts are listed as well.
    for (const char* option : {"--compare", "--content", "--export FILE", "--tables LIST",
                               "only-left, only-right", "--exclude RULE", "--exclude-from FILE",
                               "--gitignore", "--hidden", "--help", "--version"}) {
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
    }
    // The two literals are joined by the compiler, so QUORLIN_VERSION has to be defined by the
    // build as a quoted string.
    EXPECT_EQ(version_text(), QStringLiteral("quorlin " QUORLIN_VERSION));
}

// The form of standard output: the log unless --format names another, identical pairs left out of
// the records on request; the usage shows every form with an example.
TEST(CommandLineParse, TheFormatOfStandardOutput) {
    // --format may come before --compare, as in the csv row. In the last row the second --format
    // stands after --, so it is a folder and the format stays nul.
    const struct {
        QStringList arguments;
        OutputFormat format;
        bool only_differences;
    } cases[] = {
        {{"--compare", "/l", "/r"}, OutputFormat::Log, false},
        {{"--compare", "--format", "log", "/l", "/r"}, OutputFormat::Log, false},
        {{"--compare", "--format", "tsv", "/l", "/r"}, OutputFormat::Tsv, false},
        {{"--format=csv", "/l", "--compare", "/r"}, OutputFormat::Csv, false},
        {{"--compare", "--only-differences", "--format", "jsonl", "/l", "/r"},
         OutputFormat::Jsonl,
         true},
        {{"--compare", "--format=nul", "--content", "--export", "o", "/l", "/r"},
         OutputFormat::Nul,
         false},
        {{"--compare", "--format", "nul", "--", "--format", "/r"}, OutputFormat::Nul, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine line = parse_command_line(c.arguments);
        EXPECT_EQ(line.action, Action::Compare) << line.error.toStdString();
        EXPECT_EQ(line.format, c.format);
        EXPECT_EQ(line.only_differences, c.only_differences);
        // Two folders in each row means that no value of --format was mistaken for a folder: with
        // "--format tsv /l /r" a wrong reading would give three.
        EXPECT_EQ(line.folders.size(), 2);
    }

    // --only-differences is refused with the log both when the log is merely the default and when
    // --format=log names it. An unknown format is answered with the list of the valid ones.
    const struct {
        QStringList arguments;
        const char* says;
    } errors[] = {
        {{"--compare", "--format", "json", "/l", "/r"},
         "unknown format \"json\" in --format; the formats are log, tsv, csv, jsonl, nul"},
        {{"--compare", "--format=", "/l", "/r"}, "unknown format \"\""},
        {{"--compare", "/l", "/r", "--format"}, "--format needs a format"},
        {{"--format", "tsv", "/l", "/r"}, "--format and --only-differences need --compare"},
        {{"--only-differences", "/l"}, "--format and --only-differences need --compare"},
        {{"--compare", "--only-differences", "/l", "/r"},
         "--only-differences needs a --format other than log"},
        {{"--compare", "--only-differences", "--format=log", "/l", "/r"},
         "--only-differences needs a --format other than log"},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.arguments.join(u' ').toStdString());
        const CommandLine line = parse_command_line(e.arguments);
        EXPECT_EQ(line.action, Action::Error);
        EXPECT_TRUE(line.error.contains(QLatin1String(e.says))) << line.error.toStdString();
    }

    const QString usage = command_line_usage();
    // The leading blanks in "  tsv " and its like look for the entry that describes the format;
    // the bare name would also be found in a list of formats.
    for (const char* shown :
         {"--format FORMAT", "--only-differences", "  tsv ",
          "status\tpath\tleft_size\tright_size\n", "  csv ", "status,path,left_size,right_size\n",
          "  jsonl ", "{\"type\":\"entry\",", "  nul ", "xargs -0"}) {
        EXPECT_TRUE(usage.contains(QLatin1String(shown))) << shown;
    }
}

// quorlin --compare in this process, its two streams caught in temporary files.
class CompareCommand : public ::testing::Test {
protected:
    // What one run left behind: the value run_compare_command returned and the raw bytes of its
    // two streams, kept as bytes so that line ends are compared exactly.
    struct Result {
        int status;
        QByteArray out;
        QByteArray err;
    };

    // For tests that need nothing special from the user interface. A test that wants to interrupt
    // the run passes its own object to the other overload.
    Result run(const QStringList& arguments) {
        ConsoleUiServices ui;
        return run(arguments, ui);
    }
    // Sends the arguments through the real parser and then runs the command with the result, so a
    // test states what a user would type. A parse that does not give Compare is reported, but the
    // run goes on: a fatal assertion cannot be used in a function that returns a value.
    Result run(const QStringList& arguments, ConsoleUiServices& ui) {
        const CommandLine line = parse_command_line(arguments);
        EXPECT_EQ(line.action, Action::Compare) << line.error.toStdString();
        // std::tmpfile gives a file that vanishes when it is closed, and fclose as the deleter
        // closes it on each way out of the function.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), std::fclose);
        // The command has to return before the streams are read, so out and err start empty here
        // and are filled in afterwards.
        Result result{run_compare_command(line, out.get(), err.get(), ui), {}, {}};
        result.out = contents(out.get());
        result.err = contents(err.get());
        return result;
    }

    // Reads back all that was written to the stream. C requires a flush or a reposition between
    // writing to a stream and reading from it, and the rewind makes the reading start at the first
    // byte. QFile does not take ownership of a FILE* opened this way, so closing it stays with the
    // caller.
    static QByteArray contents(std::FILE* file) {
        QFile f;
        std::fflush(file);
        std::rewind(file);
        EXPECT_TRUE(f.open(file, QIODevice::ReadOnly));
        return f.readAll();
    }

    // These two only build the paths of the folders a and b. A test has to create what it wants
    // there first.
    QString left() const { return tree_.path(QStringLiteral("a")); }
    QString right() const { return tree_.path(QStringLiteral("b")); }

    // The main loop's line of each left path: the files of the left root in the order it lists
    // them, then the file of its subfolder.
    QByteArray worked_example_lines(bool content) const {
        QByteArray lines;
        // The order in which a folder lists its files depends on the file system, so the expected
        // lines follow the order found in the tree instead of a fixed one. Names other than x.txt
        // and z.txt are passed over here; the file of the subfolder is added after the loop.
        for (const QString& name : tree_.listing_order(QStringLiteral("a"))) {
            if (name == QLatin1String("x.txt")) {
                lines += content ? "\\x.txt is identical.\n" : "\\x.txt has the same size.\n";
            } else if (name == QLatin1String("z.txt")) {
                lines += "\\z.txt doesn't exist under " + right().toUtf8() + ".\n";
            }
        }
        // y.txt has different sizes on the two sides, so it is a difference in both modes and only
        // the wording changes. The log is compared byte for byte with these strings.
        lines += content ? "\\sub\\y.txt is different in size and content.\n"
                         : "\\sub\\y.txt has differenet size.\n";
        return lines;
    }

    // The expected end of a log, from "Done." to the rule of dashes. Nothing is computed, so the
    // caller gives numbers that agree: examined counts left files, that is same + different +
    // only_left, and files found only on the right are not in it. For the worked example that is 1
    // + 1 + 1 = 3, with 1 more on the right.
    static QByteArray report(bool content, int examined, int same, int different, int only_left,
                             int only_right) {
        return "Done.\n\nReport: \n# of pairs examined totally: " + QByteArray::number(examined) +
               (content ? "\n# of identical pairs: " : "\n# of pairs of same size: ") +
               QByteArray::number(same) +
               "\n# of different pairs: " + QByteArray::number(different) +
               "\n# of files only left has: " + QByteArray::number(only_left) +
               "\n# of files only right has: " + QByteArray::number(only_right) +
               "\n----------\n\n";
    }

    // googletest builds a new fixture for each test, so each test starts with a tree of its own.
    testing::TempTree tree_;
};

// Compares the whole of standard output, not parts of it, in both modes. Content mode changes the
// wording, but the counts and the status stay the same.
TEST_F(CompareCommand, TheLogGoesToStandardOutputWithLfLineEnds) {
    testing::make_worked_example(tree_);
    for (const bool content : {false, true}) {
        SCOPED_TRACE(content ? "--content" : "sizes only");
        // The right folder is given with a trailing slash, while the expected line for z.txt names
        // it without one: the slash must not reach the log.
        QStringList arguments{QStringLiteral("--compare"), left(), right() + u'/'};
        if (content) {
            arguments.prepend(QStringLiteral("--content"));
        }
        const Result r = run(arguments);
        EXPECT_EQ(r.status, kExitDifferent);
        EXPECT_EQ(r.err, QByteArray());
        EXPECT_EQ(r.out, "Starting collecting files...\nDone. Start comparing...\n" +
                             worked_example_lines(content) + report(content, 3, 1, 1, 1, 1));
    }
}

// Each case is a folder with two trees l and r below it, named after the place where the
// difference lies.
TEST_F(CompareCommand, ExitStatusAsDiffHasIt) {
    tree_.file(QStringLiteral("same/l/f"), "abc");
    tree_.file(QStringLiteral("same/r/f"), "abc");
    // Both files have 3 bytes and differ in the last one, so a comparison of sizes sees a match.
    tree_.file(QStringLiteral("content/l/f"), "abc");
    tree_.file(QStringLiteral("content/r/f"), "abd");
    tree_.file(QStringLiteral("right/l/f"), "abc");
    tree_.file(QStringLiteral("right/r/f"), "abc");
    // A file of zero bytes still counts as a file that one side lacks; the same holds for
    // left/l/g.
    tree_.file(QStringLiteral("right/r/g"), "");
    tree_.file(QStringLiteral("left/l/g"), "");
    tree_.folder(QStringLiteral("left/r"));
    // Two folders that exist and hold nothing are the same, and not a failed check.
    tree_.folder(QStringLiteral("empty/l"));
    tree_.folder(QStringLiteral("empty/r"));
    const struct {
        const char* trees;
        bool content;
        int status;
    } cases[] = {
        {"same", true, kExitSame},
        {"empty", false, kExitSame},
        // Sizes alone find no difference here; the bytes do.
        {"content", false, kExitSame},
        {"content", true, kExitDifferent},
        {"right", false, kExitDifferent},
        {"left", true, kExitDifferent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.trees) + (c.content ? " --content" : ""));
        const QString root = tree_.path(QString::fromLatin1(c.trees));
        QStringList arguments{QStringLiteral("--compare"), root + QStringLiteral("/l"),
                              root + QStringLiteral("/r")};
        if (c.content) {
            arguments << QStringLiteral("--content");
        }
        const Result r = run(arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.endsWith("----------\n\n")) << r.out.constData();
        EXPECT_EQ(r.err, QByteArray());
    }
}

// Checks of the two folders that fail before the run starts. Blank paths get through the parser as
// folders and are refused by the command itself.
TEST_F(CompareCommand, AFailedCheckGoesToStandardErrorAlone) {
    tree_.folder(QStringLiteral("a"));
    const QString missing = tree_.path(QStringLiteral("missing"));
    // Some rows are wrong in two ways and so fix the order of the checks. A missing left with a
    // blank right complains about the blank, so both blank checks come before the first look at
    // the disk. A missing left is reported ahead of the right.
    const struct {
        QString left;
        QString right;
        const char* err;
    } cases[] = {
        {QString(), QString(), "Left path cannot be blank.\n"},
        {missing, QString(), "Right path cannot be blank.\n"},
        {missing, left(), "Left dir does not exist.\n"},
        {left(), missing, "Right dir does not exist.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const Result r = run({QStringLiteral("--compare"), QStringLiteral("--"), c.left, c.right});
        EXPECT_EQ(r.status, kExitTrouble);
        // Not even the line about collecting files may appear, so a script that reads standard
        // output gets nothing from a run that never began.
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_EQ(r.err, c.err);
    }
}

// The log is handed on in blocks: a long one arrives whole and in order, and one that cannot be
// written is trouble, said on standard error, whether the first block fails or only the last.
TEST_F(CompareCommand, TheLogArrivesWholeInBlocksOrItsFailureIsTrouble) {
    // Each name has at least 108 bytes, which makes log lines of at least 129. 1500 of them come
    // to 193500 bytes or more, well over the 131072 that the size check below asks for.
    constexpr int kFiles = 1500;
    for (int i = 0; i < kFiles; ++i) {
        const QString name =
            QStringLiteral(
                "a name long enough to make each line of the log long, so that a few thousand "
                "lines fill several blocks %1.txt")
                .arg(i);
        tree_.file(QStringLiteral("a/") + name, "x");
        tree_.file(QStringLiteral("b/") + name, "x");
    }
    const Result r = run({QStringLiteral("--compare"), left(), right()});
    EXPECT_EQ(r.status, kExitSame);
    EXPECT_EQ(r.err, QByteArray());
    QByteArray lines;
    // The lines are expected in listing order, so a block that was lost, repeated or swapped would
    // show.
    for (const QString& name : tree_.listing_order(QStringLiteral("a"))) {
        lines += '\\' + name.toUtf8() + " has the same size.\n";
    }
    EXPECT_EQ(r.out, "Starting collecting files...\nDone. Start comparing...\n" + lines +
                         report(false, kFiles, kFiles, 0, 0, 0));
    // Guards the test itself: if the names or the number of files were cut down, the comparison
    // above would still pass but would no longer show anything about blocks.
    EXPECT_GT(r.out.size(), 2 * 65536) << "the log is too short to span several blocks";

    // A log of a few lines, for the case where the failure appears only when the last block is
    // written.
    tree_.file(QStringLiteral("c/f"), "1");
    tree_.file(QStringLiteral("d/f"), "1");
    // Each letter is the name of a root: "ab" compares the two large trees from above, "cd" the
    // two small ones.
    for (const char* folders : {"ab", "cd"}) {
        SCOPED_TRACE(folders);
        // On Linux /dev/full accepts being opened, but writes to it fail as on a full disk.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "w"),
                                                             std::fclose);
        if (!full) {
            GTEST_SKIP() << "no /dev/full here";
        }
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), std::fclose);
        const CommandLine line = parse_command_line({QStringLiteral("--compare"),
                                                     tree_.path(QString(QLatin1Char(folders[0]))),
                                                     tree_.path(QString(QLatin1Char(folders[1])))});
        // Called directly and not through run(), which would put standard output in a temporary
        // file. The trees of both pairs are the same, so the failed write alone turns the status
        // into trouble.
        EXPECT_EQ(run_compare_command(line, full.get(), err.get()), kExitTrouble);
        EXPECT_EQ(contents(err.get()),
                  "quorlin: the log could not be written to standard output\n");
    }
}

// The tables are asked for as size, only-right, identical. The two that were not named, only-left
// and content, must be absent from the file.
TEST_F(CompareCommand, ExportWritesTheDateTheLogAndTheChosenTables) {
    testing::make_worked_example(tree_);
    const QString file = tree_.path(QStringLiteral("export.txt"));
    const Result r = run({QStringLiteral("--compare"), QStringLiteral("--content"),
                          QStringLiteral("--export"), file, QStringLiteral("--tables"),
                          QStringLiteral("size,only-right,identical"), left(), right()});
    EXPECT_EQ(r.status, kExitDifferent);
    EXPECT_EQ(r.err, QByteArray());
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    // The date changes from run to run, so only its presence is checked: the first line end must
    // exist and must not be at position 0. Everything after it is compared exactly.
    const qsizetype date_end = bytes.indexOf("\r\n");
    ASSERT_GT(date_end, 0);
    // The export holds the same log as standard output, with CRLF in place of LF.
    QByteArray log = r.out;
    log.replace("\n", "\r\n");
    // The tables in the export's order, whatever the order of the list.
    EXPECT_EQ(bytes.mid(date_end + 2),
              log +
                  "\r\n\r\nTable of identical paths:\r\n\\x.txt\t10\t10\t\r\n"
                  "\r\n\r\nTable of paths only right dir has:\r\n\\w.txt\t4\t\r\n"
                  "\r\n\r\nTable of paths different in size and content:\r\n"
                  "\\sub\\y.txt\t5\t7\t\r\n");
}

// The trees a and b are the same here, so a run gives kExitSame unless the export itself fails.
TEST_F(CompareCommand, ExportReplacesARegularFileAndRefusesAnythingElse) {
    tree_.file(QStringLiteral("a/f"), "1");
    tree_.file(QStringLiteral("b/f"), "1");
    tree_.file(QStringLiteral("old.txt"), "old content");
    tree_.file(QStringLiteral("locked.txt"), "locked");
    ASSERT_EQ(::chmod(tree_.native(QStringLiteral("locked.txt")).constData(), 0444), 0);
    tree_.folder(QStringLiteral("folder.txt"));
    // Opening a FIFO for writing normally waits until someone reads from it, so a run that simply
    // opened this one would hang. It has to be recognised by its type first.
    tree_.fifo(QStringLiteral("pipe"));
    tree_.socket(QStringLiteral("socket"));
    tree_.link(QStringLiteral("link.txt"), tree_.path(QStringLiteral("old.txt")));

    const auto run_export = [&](const QString& name) {
        return run({QStringLiteral("--compare"), QStringLiteral("--export"), tree_.path(name),
                    left(), right()});
    };
    // Returns a text of its own when the file cannot be opened, so that an unreadable file is not
    // mistaken for an empty one.
    const auto content_of = [&](const QString& name) {
        QFile f(tree_.path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    };

    Result r = run_export(QStringLiteral("old.txt"));
    EXPECT_EQ(r.status, kExitSame);
    EXPECT_EQ(r.err, QByteArray());
    EXPECT_TRUE(content_of(QStringLiteral("old.txt")).endsWith("----------\r\n\r\n"));

    // A link to a regular file replaces the file it names.
    r = run_export(QStringLiteral("link.txt"));
    EXPECT_EQ(r.status, kExitSame);
    // The link has to survive as a link. Putting a new file in place of the name would leave a
    // regular file here and never touch old.txt.
    EXPECT_TRUE(QFileInfo(tree_.path(QStringLiteral("link.txt"))).isSymLink());
    EXPECT_TRUE(content_of(QStringLiteral("old.txt")).endsWith("----------\r\n\r\n"));

    // Covers a file without write permission, three things that are not regular files, and a path
    // whose folders do not exist. The message is the same for all of them.
    for (const char* refused :
         {"locked.txt", "folder.txt", "pipe", "socket", "no/such/folder/x.txt"}) {
        SCOPED_TRACE(refused);
        r = run_export(QString::fromLatin1(refused));
        EXPECT_EQ(r.status, kExitTrouble);
        EXPECT_EQ(r.err, "Log export canceled.\n");
        // The log itself was written all the same.
        EXPECT_TRUE(r.out.endsWith("----------\n\n"));
    }
    // A refusal must leave its target as it was: the file keeps its text, the folder is still a
    // folder and the pipe a pipe.
    EXPECT_EQ(content_of(QStringLiteral("locked.txt")), "locked");
    EXPECT_TRUE(QFileInfo(tree_.path(QStringLiteral("folder.txt"))).isDir());
    struct stat pipe {};
    ASSERT_EQ(::lstat(tree_.native(QStringLiteral("pipe")).constData(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
}

// A Ctrl+C that comes when the run has no gate left (the report; with an empty left tree, any
// time) changes nothing: the run has finished, is exported and ends with its own status. A run
// that the Ctrl+C stopped ends with 130 and says that nothing was exported.
TEST_F(CompareCommand, ACtrlCWithNoGateLeftChangesNothingAndAStoppedRunIsNotExported) {
    testing::make_worked_example(tree_);
    tree_.folder(QStringLiteral("empty"));
    const QString file = tree_.path(QStringLiteral("export.txt"));
    // The right root and the export file are the same for each run in this test, so just the left
    // root is passed in.
    const auto arguments = [&](const QString& left_root) {
        return QStringList{QStringLiteral("--compare"), QStringLiteral("--export"), file, left_root,
                           right()};
    };
    for (const bool empty_left : {false, true}) {
        SCOPED_TRACE(empty_left ? "an empty left tree" : "the worked example");
        // Removes what the round before exported, so that finding the file below proves that this
        // run wrote it.
        QFile::remove(file);
        testing::InterruptingUi ui(testing::InterruptingUi::At::Report);
        const Result r =
            run(arguments(empty_left ? tree_.path(QStringLiteral("empty")) : left()), ui);
        // Makes sure that the interruption really came. Without it the checks below would pass on
        // a run that nobody disturbed.
        EXPECT_TRUE(ui.interrupted());
        EXPECT_EQ(r.status, kExitDifferent);
        EXPECT_EQ(r.err, QByteArray());
        // With an empty left tree no pair is examined and the three files of the right tree count
        // as found only there, so the status is still that of a difference.
        EXPECT_TRUE(r.out.endsWith(empty_left ? report(false, 0, 0, 0, 0, 3)
                                              : report(false, 3, 1, 1, 1, 1)))
            << r.out.constData();
        QFile exported(file);
        ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
        EXPECT_TRUE(exported.readAll().endsWith("----------\r\n\r\n"));
    }

    // The loop above left an export behind. It has to go, or the check that a stopped run writes
    // none would find the old one.
    QFile::remove(file);
    testing::InterruptingUi ui(testing::InterruptingUi::At::FirstGate);
    const Result r = run(arguments(left()), ui);
    // 130 follows the shell convention for a process ended by a signal: 128 plus the number of
    // SIGINT, which is 2.
    EXPECT_EQ(r.status, kExitInterrupted);
    // The log breaks off with one line and has no report, since counts of an unfinished run would
    // mislead.
    EXPECT_EQ(r.out,
              "Starting collecting files...\nDone. Start comparing...\nComparing stopped.\n");
    EXPECT_EQ(r.err, "quorlin: the run was stopped; the export was not written\n");
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Makes below the folder native a chain of folders of 200 letters each, going on past the longest
// path the system takes, with a file f in the last one.
void make_deep_chain(const QByteArray& native) {
    // 200 letters stay below the usual limit of 255 for a single name, so each folder can be made
    // although the whole path grows too long.
    const QByteArray name(200, 'd');
    // From here on each step is taken relative to an open folder. A call with the full path would
    // fail once the path is longer than the system takes.
    int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each pass adds 201 bytes, the name and a slash. With a PATH_MAX of 4096 the loop ends at
    // 4396 or more: a start of 50 bytes takes 22 passes and ends at 50 + 22 * 201 = 4472. A folder
    // that cannot be opened makes fd negative and ends it early.
    for (qsizetype length = native.size(); fd >= 0 && length < PATH_MAX + 300;
         length += name.size() + 1) {
        ::mkdirat(fd, name.constData(), 0755);
        // Opened before the parent is closed, because the call needs the parent's descriptor. The
        // result of mkdirat is not looked at: if the folder was not made, this call returns -1 and
        // the loop stops.
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0) {
        ::close(::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ::close(fd);
    }
}

// Whatever was left out because it could not be read makes the comparison incomplete: the log
// names it, the report follows, and the status is that of trouble, with one line on standard error
// that says so. Runs without the privileges that read any file.
TEST_F(CompareCommand, AComparisonThatLeftOutWhatItCouldNotReadIsTrouble) {
    // One way to make something unreadable. make is a function and not a list of files, so its
    // changes happen in that row's turn, after the trees have been emptied.
    struct Case {
        const char* what;
        bool content;
        std::function<void()> make;
        const char* line;  // the end of the log line that names what could not be read
    };
    // Hides the system's chmod inside this test; the calls that need that one write ::chmod. A
    // failed assertion here leaves the lambda, not the test.
    const auto chmod = [this](const char* relative, mode_t mode) {
        ASSERT_EQ(::chmod(tree_.native(QString::fromLatin1(relative)).constData(), mode), 0);
    };
    // The content flag is set just for the unreadable file, because its size can be had without
    // permission to read it and only reading its bytes fails. Mode 0444 on a folder lets its names
    // be listed but not its files be reached, so dark/f is found and then cannot be looked up. For
    // the long chain, the expected text leaves out the path, which runs to thousands of letters.
    const Case cases[] = {
        {"a folder that cannot be listed", false,
         [&] {
             tree_.file(QStringLiteral("a/locked/f"), "1");
             tree_.file(QStringLiteral("b/locked/f"), "1");
             chmod("a/locked", 0);
         },
         "\\locked cannot be read; what it holds is left out.\n"},
        {"a file that cannot be read", true,
         [&] {
             // Both files have 2 bytes, so the sizes cannot settle the pair and the run has to
             // open them.
             tree_.file(QStringLiteral("a/locked"), "12");
             tree_.file(QStringLiteral("b/locked"), "12");
             chmod("b/locked", 0);
         },
         "\\locked cannot be read; the pair is left out.\n"},
        {"a file in a folder that can be listed but not entered", false,
         [&] {
             tree_.file(QStringLiteral("a/dark/f"), "1");
             tree_.file(QStringLiteral("b/dark/f"), "1");
             chmod("a/dark", 0444);
         },
         "\\dark\\f doesn't exist; its name could contain illegal characters.\n"},
        {"a folder past the longest path", false,
         [&] {
             make_deep_chain(tree_.native(QStringLiteral("a")));
             make_deep_chain(tree_.native(QStringLiteral("b")));
         },
         " cannot be read; what it holds is left out.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from empty trees. In the first round neither folder exists, which
        // removeRecursively also reports as success.
        ASSERT_TRUE(QDir(tree_.path(QStringLiteral("a"))).removeRecursively());
        ASSERT_TRUE(QDir(tree_.path(QStringLiteral("b"))).removeRecursively());
        // A pair that can be read in each round, so the run has something to compare besides what
        // it must leave out.
        tree_.file(QStringLiteral("a/same"), "s");
        tree_.file(QStringLiteral("b/same"), "s");
        c.make();
        // The unprivileged user must reach the tree (a temporary folder is private).
        chmod("", 0755);
        QStringList arguments{QStringLiteral("--compare"), left(), right()};
        if (c.content) {
            arguments << QStringLiteral("--content");
        }
        // Root may read files whatever their mode says, so the modes set above would have no
        // effect if the tests ran as root. The run hands back a single byte array, so status,
        // standard error and standard output are packed into one.
        const std::optional<QByteArray> outcome = testing::run_unprivileged([&] {
            const Result r = run(arguments);
            return QByteArray::number(r.status) + '\n' + r.err + '\0' + r.out;
        });
        ASSERT_TRUE(outcome.has_value()) << "the unprivileged run did not finish";
        // Unpacks in the order of packing. The status is digits, so the first line feed ends it;
        // the messages hold line feeds but no NUL, so the first NUL ends standard error. For
        // "2\nab\0..." the positions are 1 and 4, and 4 - 1 - 1 = 2 bytes are taken.
        const qsizetype err_at = outcome->indexOf('\n');
        const qsizetype out_at = outcome->indexOf('\0');
        const QByteArray out = outcome->mid(out_at + 1);
        EXPECT_EQ(outcome->left(err_at).toInt(), kExitTrouble) << out.constData();
        EXPECT_EQ(outcome->mid(err_at + 1, out_at - err_at - 1),
                  "quorlin: some files or folders could not be read (the log says which); the "
                  "comparison is incomplete\n");
        EXPECT_TRUE(out.contains(c.line)) << out.constData();
        EXPECT_TRUE(out.endsWith("----------\n\n")) << out.constData();
        // Gives the permissions back, or removeRecursively could not empty the trees for the next
        // row.
        chmod("a", 0755);
        chmod("b", 0755);
        // Which of these exist depends on the row, so the result is ignored. The lambda above
        // would report a failure for each missing one.
        for (const char* locked : {"a/locked", "b/locked", "a/dark"}) {
            ::chmod(tree_.native(QString::fromLatin1(locked)).constData(), 0755);
        }
    }
}

// The four filter options, and the rules in the order given: a later rule decides over an
// earlier one, whichever option gave it. The log says what was left out before the comparison.
TEST_F(CompareCommand, TheFilterOptionsLeaveOutWhatTheyNameInTheOrderGiven) {
    tree_.file(QStringLiteral("a/x.o"), "1");
    tree_.file(QStringLiteral("a/keep.o"), "2");
    tree_.file(QStringLiteral("a/build/y"), "3");
    // This rule lies in the left tree and counts only with --gitignore. There it brings x.o back
    // although the user's own rule leaves out *.o.
    tree_.file(QStringLiteral("a/.gitignore"), "!x.o\n");
    tree_.file(QStringLiteral("a/.env"), "e");
    tree_.file(QStringLiteral("b/.env"), "e");
    tree_.file(QStringLiteral("b/z.o"), "4");
    // The file begins with a UTF-8 byte order mark, ends its rule with CRLF and has a comment
    // without a line end. The rule works only if neither the mark nor the carriage return is taken
    // as part of it.
    tree_.file(QStringLiteral("negate.txt"), "\xef\xbb\xbf!keep.o\r\n# brings one back");
    tree_.file(QStringLiteral("folders.txt"), "build/\n");
    const QString negate = tree_.path(QStringLiteral("negate.txt"));
    const QString folders = tree_.path(QStringLiteral("folders.txt"));
    const QByteArray start = "Starting collecting files...\n";
    const QByteArray scanned = "Done. Start comparing...\n";
    // In the first row *.o takes x.o and keep.o, the file brings keep.o back and build/ takes the
    // folder: 1 file and 1 folder on the left. In the second, *.o comes last and takes both, so 2
    // files. Without --hidden the dot files are neither compared nor counted; with it, .gitignore
    // is the third file left out in the last row, and .env is the pair that remains.
    const struct {
        const char* what;
        QStringList options;
        QByteArray left_out;
        QStringList compared;  // the left paths in the log, sorted
        int status;
    } rows[] = {
        {"a rule, then a file that brings one back",
         {"--exclude", "*.o", "--exclude-from", negate, "--exclude-from", folders},
         "Left out by the filters: 1 file and 1 folder on the left, 1 file and 0 folders on the "
         "right.\n",
         {"\\keep.o"},
         kExitDifferent},
        {"the file first: the rule after it decides",
         {"--exclude-from", negate, "--exclude=*.o", "--exclude-from", folders},
         "Left out by the filters: 2 files and 1 folder on the left, 1 file and 0 folders on the "
         "right.\n",
         {},
         kExitSame},
        {"the tree's .gitignore over the user's rules",
         {"--exclude", "*.o", "--gitignore"},
         "Left out by the filters: 1 file and 0 folders on the left, 1 file and 0 folders on the "
         "right.\n",
         {"\\build\\y", "\\x.o"},
         kExitDifferent},
        {"hidden files compared",
         {"--hidden", "--exclude", "*.o", "--exclude", ".gitignore", "--exclude", "build"},
         "Left out by the filters: 3 files and 1 folder on the left, 1 file and 0 folders on the "
         "right.\n",
         {"\\.env"},
         kExitSame},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Result r = run(QStringList{QStringLiteral("--compare")} + row.options +
                             QStringList{left(), right()});
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err, QByteArray());
        // The line about the filters stands between the two fixed lines, so the start of the log
        // is compared as one piece. Nothing after it is worth reading if this fails, hence the
        // fatal check.
        ASSERT_TRUE(r.out.startsWith(start + row.left_out + scanned)) << r.out.constData();
        QStringList compared;
        // The lines about left files are the ones that begin with a backslash. The path is cut at
        // the first blank, which works because no name in this test contains one.
        for (const QByteArray& line : r.out.split('\n')) {
            if (line.startsWith('\\')) {
                compared << QString::fromUtf8(line.left(line.indexOf(' ')));
            }
        }
        // The log puts the files of a folder before those of its subfolders, and otherwise follows
        // the file system's order, so the paths are sorted to match the table.
        compared.sort();
        EXPECT_EQ(compared, row.compared) << r.out.constData();
    }
}

// A rules file that is not there, or cannot be read, is trouble: nothing is compared.
TEST_F(CompareCommand, ARulesFileThatCannotBeHadIsTroubleAndNothingIsCompared) {
    // f and g each exist on one side only, so a run that went on without the rules would end as
    // different and not as trouble.
    tree_.file(QStringLiteral("a/f"), "1");
    tree_.file(QStringLiteral("b/g"), "2");
    const QString missing = tree_.path(QStringLiteral("missing.txt"));
    const Result r = run(
        {QStringLiteral("--compare"), QStringLiteral("--exclude-from"), missing, left(), right()});
    EXPECT_EQ(r.status, kExitTrouble);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(r.err, "quorlin: the rules file " + missing.toUtf8() +
                         " does not exist; nothing was compared\n");

    const QString locked = tree_.path(QStringLiteral("locked.txt"));
    tree_.file(QStringLiteral("locked.txt"), "f\n");
    // Mode 0 shuts the file itself, while the root of the tree is opened to others, so that the
    // run fails on the rules file and not on the way to it.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(tree_.root()).constData(), 0755), 0);
    // The second path is a folder: it exists, so it is not reported as missing, but it cannot be
    // read as a file of rules and gets the same message as the locked file.
    for (const QString& file : {locked, tree_.path(QStringLiteral("a"))}) {
        SCOPED_TRACE(file.toStdString());
        const std::optional<QByteArray> out = testing::run_unprivileged([&] {
            const Result locked_run =
                run({QStringLiteral("--compare"), QStringLiteral("--exclude-from"), file, left(),
                     right()});
            // The line of dashes separates the two streams. The text expected below has it right
            // after the status, which means that nothing was written to standard output.
            return QByteArray::number(locked_run.status) + '\n' + locked_run.out + "--\n" +
                   locked_run.err;
        });
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, "2\n--\nquorlin: the rules file " + file.toUtf8() +
                            " cannot be read; nothing was compared\n");
    }
}

}  // namespace
}  // namespace quorlin
