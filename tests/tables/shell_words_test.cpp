/*
 * Checks how a command line is cut into words: blanks separate them, quotes and backslashes keep
 * characters together, and nothing such as $HOME or *.txt is expanded. One table gives commands
 * with their expected words, the other commands that yield no list at all, which is a different
 * result from the empty list of a blank command.
 */
#include "tables/shell_words.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

TEST(ShellWords, SplitsAsAShellSplitsASimpleCommand) {
    struct Case {
        QString command;
        QStringList words;
    };
    const Case cases[] = {
        {"meld", {"meld"}},
        {"  meld   --newtab\t-a\n", {"meld", "--newtab", "-a"}},
        {"", {}},
        {" \t ", {}},
        {"'/opt/my tools/diff' -x", {"/opt/my tools/diff", "-x"}},
        {"tool \"two words\" 'it''s' \"it's\"", {"tool", "two words", "its", "it's"}},
        {"a\\ b c", {"a b", "c"}},
        {"a\\\\b \\'q\\' \\\"", {"a\\b", "'q'", "\""}},
        {"\"a \\\"q\\\" \\\\ \\$x \\n\"", {"a \"q\" \\ $x \\n"}},
        {"'a \\\" b'", {"a \\\" b"}},
        {"x '' \"\" y", {"x", "", "", "y"}},
        {"pre'quoted'post\"more\"", {"prequotedpostmore"}},
        {"$HOME ~/bin/tool *.txt", {"$HOME", "~/bin/tool", "*.txt"}},
        {"a\\\nb", {"ab"}},
        {"\"a\\\nb\"", {"ab"}},
        {"tool ; rm -rf x | y", {"tool", ";", "rm", "-rf", "x", "|", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        const std::optional<QStringList> words = split_shell_words(c.command);
        // Must be fatal: the next line dereferences the optional.
        ASSERT_TRUE(words.has_value());
        EXPECT_EQ(*words, c.words);
    }
}

TEST(ShellWords, AnUnfinishedQuoteOrATrailingBackslashIsNoCommand) {
    // In the third command the backslash escapes the second quote, so the first one is still open
    // at the end.
    for (const char* command : {"tool 'open", "tool \"open", "tool \"a\\\"", "tool \\"}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(split_shell_words(QString::fromLatin1(command)).has_value());
    }
}

}  // namespace
}  // namespace quorlin
