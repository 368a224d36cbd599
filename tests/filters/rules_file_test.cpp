/*
 * Reads rules files out of a temporary tree and checks both halves of the answer: the outcome
 * (Read, Missing or Unreadable) and the decoded text. Each test builds a tree of its own, names a
 * file in it through program_path() and calls read_rules_file() with a FileSystem. The first test
 * carries the text on into IgnoreRules and FolderFilter, because the decoding is only right if the
 * parsed rules then match the names. The failures come from missing targets, a folder in the
 * file's place, permissions, a refused link and an injected read error.
 */
#include "filters/rules_file.h"

#include "filters/folder_filter.h"
#include "support/system_call_faults.h"
#include "support/temp_tree.h"
#include "support/unprivileged.h"

#include <QFile>

#include <cerrno>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin {
namespace {

using testing::SystemCallFaults;
using testing::TempTree;

// The program's form of a path of the tree.
QString program_path(const TempTree& tree, const QString& relative) {
    // Only the relative part has its slashes turned; the root is taken as it is.
    // "folder/.gitignore" becomes the root followed by "\folder\.gitignore".
    return tree.root() + u'\\' + QString(relative).replace(u'/', u'\\');
}

TEST(ReadRulesFile, GivesTheBytesAsTheRulesMatchThem) {
    TempTree tree;
    ASSERT_TRUE(tree.valid());
    // A "\" escapes, bytes that are not UTF-8 stand for themselves, UTF-8 is decoded.
    tree.file(QStringLiteral(".gitignore"), QByteArray("\\#x\n\xff.bin\n\xc3\xa9\n"));
    const RulesFile file = read_rules_file(FileSystem(), program_path(tree, ".gitignore"));
    ASSERT_EQ(file.outcome, RulesFile::Outcome::Read);
    // 0xFF cannot occur in UTF-8, so it comes back as the lone surrogate 0xDC00 + 0xFF = 0xDCFF,
    // while C3 A9 becomes the one character U+00E9. The backslash is still in the text, since
    // escapes are left to the rule parser.
    EXPECT_EQ(file.text, QStringLiteral("\\#x\n") + QChar(0xDCFF) + QStringLiteral(".bin\n") +
                             QChar(0xE9) + u'\n');

    // The name of the file system layer with the same byte is the one the rule leaves out.
    const FolderFilter filter =
        FolderFilter::for_root({}, {}, IgnoreRules::parse(file.text), GitEntries::Listed);
    EXPECT_TRUE(filter.left_out(QString(QChar(0xDCFF)) + QStringLiteral(".bin"), EntryKind::File));
    EXPECT_TRUE(filter.left_out(QStringLiteral("#x"), EntryKind::File));
    EXPECT_TRUE(filter.left_out(QString(QChar(0xE9)), EntryKind::File));
    EXPECT_FALSE(filter.left_out(QString(QChar(0xDCFE)) + QStringLiteral(".bin"), EntryKind::File));
}

TEST(ReadRulesFile, ANameThatHoldsNothingIsMissing) {
    TempTree tree;
    ASSERT_TRUE(tree.valid());
    tree.link(QStringLiteral("dangling"), QStringLiteral("nowhere"));
    // An absent file, a link whose target is absent and a path whose folders are absent all count
    // as Missing.
    for (const char* name : {".gitignore", "dangling", "no/such/folder/.gitignore"}) {
        const RulesFile file = read_rules_file(FileSystem(), program_path(tree, name));
        EXPECT_EQ(file.outcome, RulesFile::Outcome::Missing) << name;
        EXPECT_TRUE(file.text.isEmpty());
    }
}

TEST(ReadRulesFile, SomethingThereThatCannotBeReadIsUnreadable) {
    TempTree tree;
    ASSERT_TRUE(tree.valid());
    tree.folder(QStringLiteral("folder/.gitignore"));
    EXPECT_EQ(read_rules_file(FileSystem(), program_path(tree, "folder/.gitignore")).outcome,
              RulesFile::Outcome::Unreadable);

    // A file without read permission, read by a user who really cannot read it.
    tree.file(QStringLiteral(".gitignore"), "*.o\n");
    ASSERT_EQ(::chmod(tree.native(QStringLiteral(".gitignore")).constData(), 0), 0);
    // The other user must be able to enter the tree's root, or the read would fail there and not
    // on the file's own mode.
    ASSERT_EQ(::chmod(tree.root().toLocal8Bit().constData(), 0755), 0);
    const QString path = program_path(tree, ".gitignore");
    const std::optional<QByteArray> outcome = testing::run_unprivileged([&path] {
        const RulesFile file = read_rules_file(FileSystem(), path);
        return QByteArray::number(static_cast<int>(file.outcome));
    });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, QByteArray::number(static_cast<int>(RulesFile::Outcome::Unreadable)));
}

TEST(ReadRulesFile, ALinkIsReadThroughOnlyWhereAsked) {
    TempTree tree;
    ASSERT_TRUE(tree.valid());
    tree.file(QStringLiteral("rules"), "*.o\n");
    tree.link(QStringLiteral(".gitignore"), tree.path(QStringLiteral("rules")));
    const QString path = program_path(tree, ".gitignore");
    const RulesFile followed = read_rules_file(FileSystem(), path, RulesLink::Followed);
    EXPECT_EQ(followed.outcome, RulesFile::Outcome::Read);
    EXPECT_EQ(followed.text, QStringLiteral("*.o\n"));
    // A refused link is Unreadable and not Missing, because something does stand under that name.
    EXPECT_EQ(read_rules_file(FileSystem(), path, RulesLink::Refused).outcome,
              RulesFile::Outcome::Unreadable);
    // A file of its own is read either way.
    EXPECT_EQ(read_rules_file(FileSystem(), program_path(tree, "rules"), RulesLink::Refused).text,
              QStringLiteral("*.o\n"));
}

TEST(ReadRulesFile, AReadThatFailsIsUnreadable) {
    TempTree tree;
    ASSERT_TRUE(tree.valid());
    tree.file(QStringLiteral(".gitignore"), "*.o\n");
    SystemCallFaults faults;
    faults.fail(SystemCallFaults::Call::Read, EIO);
    const RulesFile file = read_rules_file(FileSystem(), program_path(tree, ".gitignore"));
    EXPECT_EQ(file.outcome, RulesFile::Outcome::Unreadable);
    EXPECT_TRUE(file.text.isEmpty());
    // One read is counted, so EIO ends the reading without a second try.
    EXPECT_EQ(faults.count(SystemCallFaults::Call::Read), 1);
}

}  // namespace
}  // namespace quorlin
