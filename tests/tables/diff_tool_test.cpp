/*
 * Checks how find_diff_tool picks the command for an external diff program and how start_diff_tool
 * turns down one it cannot run. Each test has its own temporary folder, with a bin folder for tiny
 * fake programs and a settings file that does not exist until the test creates it. By setting PATH
 * and QUORLIN_DIFF for a scope, a test decides which source can answer: the variable first, then
 * the diff entry under [tools], then the programs on PATH.
 */
#include "tables/diff_tool.h"

#include "support/qt_printers.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::ScopedEnv;

class DiffToolTest : public ::testing::Test {
protected:
    // The settings file is only named here, not created, so a test that writes none runs with a
    // missing file.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkdir(QStringLiteral("bin"));
        bin = dir.filePath(QStringLiteral("bin"));
        settings_file = dir.filePath(QStringLiteral("quorlin.ini"));
    }

    // The owner's execute bit is set so that a search of PATH can accept the file. A failed ASSERT
    // returns from this helper only, not from the test that called it.
    void program(const QString& name) {
        QFile f(bin + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The settings file as a user writes it by hand.
    void write_settings(const QByteArray& text) {
        // Leaving the function closes the file, so the text is on disk before find_diff_tool reads
        // it; Truncate lets a test write several versions in turn.
        QFile f(settings_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // The command goes in as it stands, without quoting. An empty one leaves the key in place with
    // no value.
    void store(const QByteArray& command) { write_settings("[tools]\ndiff=" + command + "\n"); }

    QTemporaryDir dir;
    QString bin;
    QString settings_file;
};

TEST_F(DiffToolTest, TheEnvironmentComesFirstThenTheSettingsThenThePath) {
    program(QStringLiteral("kompare"));
    program(QStringLiteral("kdiff3"));
    const ScopedEnv path("PATH", bin.toLocal8Bit());
    {
        // Both sources hold a command here, so the result shows that the variable wins. Its quotes
        // group words and are then dropped: three words come out.
        const ScopedEnv env("QUORLIN_DIFF", QByteArray("'my diff' --two \"a b\""));
        store("stored -x");
        const std::optional<DiffTool> tool = find_diff_tool(settings_file);
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->command, QStringLiteral("'my diff' --two \"a b\""));
        EXPECT_EQ(tool->words, (QStringList{"my diff", "--two", "a b"}));
    }
    {
        const ScopedEnv env("QUORLIN_DIFF", QByteArray("  "));  // blank counts as none
        // The file still holds "stored -x" from the block above.
        const std::optional<DiffTool> tool = find_diff_tool(settings_file);
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->words, (QStringList{"stored", "-x"}));
    }
    const ScopedEnv env("QUORLIN_DIFF", std::nullopt);
    store("tool a,b");  // a bare comma is still one command
    EXPECT_EQ(find_diff_tool(settings_file)->words, (QStringList{"tool", "a,b"}));
    // An empty entry counts as no command, which sends the search on to PATH.
    store("");
    // The first of meld, kdiff3, kompare and diffuse that PATH holds.
    const std::optional<DiffTool> found = find_diff_tool(settings_file);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->words, QStringList{bin + QStringLiteral("/kdiff3")});
    // With no settings path at all the search goes on to PATH in the same way.
    EXPECT_EQ(find_diff_tool(QString())->words, QStringList{bin + QStringLiteral("/kdiff3")});
}

// The command in the settings file is the user's shell words, read as written: its quotes and
// backslashes split it as a shell would, whatever else the file holds.
TEST_F(DiffToolTest, TheStoredCommandIsSplitAsWritten) {
    const ScopedEnv env("QUORLIN_DIFF", std::nullopt);
    struct Row {
        QByteArray file;
        QStringList words;
    };
    // In turn: a backslash keeps a space inside a word; a comment line, CRLF endings and blanks
    // around the key and value drop out, while ";" inside the value stays; the last diff under
    // [tools] wins and other sections are ignored; within double quotes \" gives a quote, but \d
    // keeps its backslash.
    const Row rows[] = {
        {"[tools]\ndiff=meld --label \"a b\" --x\\ y\n", {"meld", "--label", "a b", "--x y"}},
        {"; mine\r\n[tools]\r\n  diff = 'my tool' -a;b \r\n", {"my tool", "-a;b"}},
        {"[left]\ndiff=no\n[tools]\ndiff=first\ndiff=kdiff3 \"--L1=a,b\"\n[other]\ndiff=no\n",
         {"kdiff3", "--L1=a,b"}},
        {"[tools]\ndiff=meld --label \"\\\"q\\\"\" \"C:\\dir\"\n",
         {"meld", "--label", "\"q\"", "C:\\dir"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.constData());
        write_settings(row.file);
        const std::optional<DiffTool> tool = find_diff_tool(settings_file);
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->words, row.words);
    }
}

// Only a regular file is read: a pipe there would hold the viewer until something wrote to it.
TEST_F(DiffToolTest, ASettingsFileThatIsNoFileIsNotRead) {
    program(QStringLiteral("meld"));
    const ScopedEnv path("PATH", bin.toLocal8Bit());
    const ScopedEnv env("QUORLIN_DIFF", std::nullopt);
    // Nothing here opens the writing end, so an ordinary blocking read of the pipe would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings_file).constData(), 0600), 0);
    const std::optional<DiffTool> tool = find_diff_tool(settings_file);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->words, QStringList{bin + QStringLiteral("/meld")});
}

// The empty bin folder is the whole PATH, so a diff program installed on the machine cannot change
// the result.
TEST_F(DiffToolTest, NoToolAnywhereIsNone) {
    const ScopedEnv path("PATH", bin.toLocal8Bit());
    const ScopedEnv env("QUORLIN_DIFF", std::nullopt);
    EXPECT_FALSE(find_diff_tool(settings_file).has_value());
    EXPECT_FALSE(find_diff_tool(QString()).has_value());
}

TEST_F(DiffToolTest, ACommandThatCannotBeSplitOrRunDoesNotStart) {
    // The quote is never closed, so the command has no words to run.
    const DiffTool unfinished{QStringLiteral("tool 'open"), {}};
    EXPECT_FALSE(start_diff_tool(unfinished, "/a", "/b"));
    // This one splits well, but no program exists at its path, so the start itself has to report
    // the failure.
    const DiffTool missing{QStringLiteral("/no/such/tool"), {QStringLiteral("/no/such/tool")}};
    EXPECT_FALSE(start_diff_tool(missing, "/a", "/b"));
}

}  // namespace
}  // namespace quorlin
