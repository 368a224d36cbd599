/*
 * Holds the folder filter to git's own answers. A few checks ask a FolderFilter directly, with no
 * files involved; the others build a tree in a GitSandbox, let git say which paths it ignores or
 * lists as untracked, run walk_kept over the same root and compare the sets of paths. Both sides
 * read the disk when they are asked, so the tree and its rule files have to be finished before the
 * first question. Each of these tests makes its own sandbox, and the constant corner table is all
 * they share.
 */
#include "filters/folder_filter.h"

#include "git_oracle.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::GitSandbox;
using testing::TreeGenerator;
using testing::walk_kept;

// std::set_difference needs both ranges sorted by the same order, which std::set provides. What is
// only in b is dropped without notice: {a, b, c} minus {b, d} gives {a, c}.
std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

TEST(FolderFilter, WithoutRulesKeepsEverythingAndNeedNotBeAsked) {
    const FolderFilter none;
    EXPECT_TRUE(none.keeps_everything());
    EXPECT_FALSE(none.left_out(QStringLiteral(".git"), EntryKind::Folder));
    EXPECT_TRUE(none.for_subfolder(QStringLiteral("a")).keeps_everything());

    // The text is not empty but parses to no rule, so the filter has to judge by the rules it
    // holds. GitEntries::Listed matters too, since leaving out .git alone is enough to make
    // keeps_everything() false.
    const FolderFilter empty = FolderFilter::for_root(
        {}, IgnoreRules::parse(u"# only a comment\n\n"), {}, GitEntries::Listed);
    EXPECT_TRUE(empty.keeps_everything());

    // With the trees' .gitignore files in use, ".git" is left out at every level, as git does.
    const FolderFilter git = FolderFilter::for_root({}, {}, {}, GitEntries::LeftOut);
    // A caller that takes keeps_everything() as leave not to ask would list .git, so it must be
    // false here although no rule was given.
    EXPECT_FALSE(git.keeps_everything());
    EXPECT_TRUE(git.left_out(QStringLiteral(".git"), EntryKind::Folder));
    // Asked as a file this time, the form .git has in a linked worktree or a submodule: the name
    // decides, not the kind.
    EXPECT_TRUE(
        git.for_subfolder(QStringLiteral("sub")).left_out(QStringLiteral(".git"), EntryKind::File));
    EXPECT_FALSE(git.left_out(QStringLiteral(".gitignore"), EntryKind::File));

    // A .gitignore below a folder without rules is in force from there down, anchored there.
    const FolderFilter below =
        none.for_subfolder(QStringLiteral("a"))
            .for_subfolder(QStringLiteral("b"), IgnoreRules::parse(u"/c/d\n"));
    EXPECT_FALSE(below.keeps_everything());
    // The rule /c/d belongs to a/b, so it means a/b/c/d. Asked from a/b/c the name d is that path
    // and is left out; asked from a/b it is a/b/d and stays.
    EXPECT_TRUE(
        below.for_subfolder(QStringLiteral("c")).left_out(QStringLiteral("d"), EntryKind::File));
    EXPECT_FALSE(below.left_out(QStringLiteral("d"), EntryKind::File));
}

// A corner of the rules: the rule files of a small tree, the entries it holds (a trailing "/"
// makes a folder; the folders on the way are entries too), and the entries git leaves out. The
// table documents what git does, git confirms it on this machine (git check-ignore), and the
// filter must give what git gives for every entry of the tree.
struct Corner {
    const char* what;
    std::vector<std::pair<std::string, std::string>> rule_files;  // path of a file, its bytes
    std::vector<std::string> entries;
    // Names folders and what lies below them alike: with the rule build/ both build and build/x.o
    // belong here, because git check-ignore also reports a path whose folder is ignored.
    std::set<std::string> left_out;
    std::string user_rules = {};
};

const std::vector<Corner>& corners() {
    static const std::vector<Corner> table = {
        {"a negation under a folder that is left out brings nothing back",
         {{".gitignore", "build/\n!build/keep.txt\n"}},
         {"build/keep.txt", "build/x.o", "src/build/a", "doc/build"},
         {"build", "build/keep.txt", "build/x.o", "src/build", "src/build/a"}},
        {"a later negation brings a file back, at any depth",
         {{".gitignore", "*.log\n!keep.log\n"}},
         {"a.log", "keep.log", "d/keep.log", "d/b.log"},
         {"a.log", "d/b.log"}},
        {"\"**/\" at the start matches at any depth",
         {{".gitignore", "**/logs\n**/cache/x\n"}},
         {"logs/a", "a/logs", "a/b/logs/c", "cache/x", "a/cache/x", "a/cache/y"},
         {"logs", "logs/a", "a/logs", "a/b/logs", "a/b/logs/c", "cache/x", "a/cache/x"}},
        {"\"/**\" at the end matches everything inside, not the folder",
         {{".gitignore", "abc/**\n"}},
         {"abc/x", "abc/d/y", "x/abc/z"},
         {"abc/x", "abc/d", "abc/d/y"}},
        {"\"a/**/b\" matches zero or more folders between",
         {{".gitignore", "a/**/b\n"}},
         {"a/b", "a/x/b", "a/x/y/b", "a/xb", "b", "x/a/b"},
         {"a/b", "a/x/b", "a/x/y/b"}},
        {"\"**\" inside a name is one \"*\"",
         {{".gitignore", "x/a**b\n"}},
         {"x/ab", "x/aqqb", "x/a/b", "ab"},
         {"x/ab", "x/aqqb"}},
        {"escaped \"!\" and \"#\" are names; a \"#\" line is a comment",
         {{".gitignore", "\\!important\n\\#notes\n#comment\n"}},
         {"!important", "#notes", "#comment", "important"},
         {"!important", "#notes"}},
        {"trailing spaces are dropped unless escaped",
         {{".gitignore", "trail   \nspace\\ \nboth\\  \nend \\\n"}},
         {"trail", "trail   ", "space", "space ", "both ", "both  ", "end ", "end \\"},
         {"trail", "space ", "both "}},
        {"\"[!...]\" and \"[^...]\" negate a set",
         {{".gitignore", "[!a]*.txt\n[^x]y\n"}},
         {"a1.txt", "b1.txt", "A.txt", "xy", "zy"},
         {"b1.txt", "A.txt", "zy"}},
        {"a rule that is only \"/\" or \"!\" matches nothing",
         {{".gitignore", "/\n!\n!/\n"}},
         {"a", "d/b"},
         {}},
        {"an unbalanced \"[\" matches nothing",
         {{".gitignore", "a[b\n[\nx[!\nc[[:alpha:]\n"}},
         {"a[b", "[", "ab", "x[!", "c[[:alpha:]", "ca"},
         {}},
        {"POSIX classes are ASCII's, and space is not vertical tab",
         {{".gitignore",
           "[[:digit:]]*\n[[:upper:]][[:lower:]]\nq[[:space:]]q\n[[:punct:]]p\n"
           "[[:xdigit:]][[:alnum:]]z\n[[:nope:]]\n"}},
         {"1a", "a1", "Ab", "AB", "q q", "q\tq", "q\vq", "!p", "ap", "f0z", "g0z", "\xc3\xa9z",
          "n"},
         {"1a", "Ab", "q q", "q\tq", "!p", "f0z"}},
        {"ranges, and \"]\" first in a set",
         {{".gitignore", "[a-c]x\n[]]y\n[!]]z\n"}},
         {"ax", "cx", "dx", "]y", "ay", "az", "]z"},
         {"ax", "cx", "]y", "az"}},
        {"a \"/\" at the start or inside anchors, one at the end takes folders only",
         {{".gitignore", "doc/frotz\n/top\nout/\n"}},
         {"doc/frotz", "a/doc/frotz", "top", "a/top", "out", "d/out/f"},
         {"doc/frotz", "top", "d/out", "d/out/f"}},
        {"\"*\" and \"?\" of an anchored rule stay within one folder",
         {{".gitignore", "d/*.c\nd/?/x\n"}},
         {"d/a.c", "d/e/a.c", "d/e/x", "d/ee/x"},
         {"d/a.c", "d/e/x"}},
        {"\"?\" is one byte, not one character",
         {{".gitignore", "?.txt\n[\xc3\xa9]\n"}},
         {"\xc3\xa9.txt", "e.txt", "\xc3\xa9"},
         {"e.txt"}},
        {"each .gitignore is anchored to its folder, and a deeper one decides",
         {{".gitignore", "*.tmp\n/top.txt\n"}, {"d/.gitignore", "!keep.tmp\n/local\n"}},
         {"a.tmp", "keep.tmp", "d/keep.tmp", "d/a.tmp", "d/local", "d/e/local", "top.txt",
          "d/top.txt"},
         {"a.tmp", "keep.tmp", "d/a.tmp", "d/local", "top.txt"}},
        {"a \"\\\" of a name and bytes that are not UTF-8 are matched as bytes",
         {{".gitignore", "back\\\\slash\n\xff.bin\n*.\xfe\n"}},
         {"back\\slash", "backslash", "\xff.bin", "\xfe.bin", "x.\xfe", "x.\xfe\xfe"},
         {"back\\slash", "\xff.bin", "x.\xfe"}},
        {"a byte order mark and CR LF line ends",
         {{".gitignore",
           "\xef\xbb\xbf"
           "first\r\nsecond\r\n\r\nthird"}},
         {"first", "second", "third", "first\r"},
         {"first", "second", "third"}},
        {"an escaped wildcard is itself",
         {{".gitignore", "star\\*\nq\\?\n"}},
         {"star*", "stars", "q?", "qq"},
         {"star*", "q?"}},
        {"a negation anchored at the root leaves the rule in force below",
         {{".gitignore", "*.o\n!/keep.o\n"}},
         {"keep.o", "d/keep.o", "x.o"},
         {"d/keep.o", "x.o"}},
        {"\"foo/**/\" takes the folders below, at any depth",
         {{".gitignore", "foo/**/\n"}},
         {"foo/a/", "foo/b", "foo/c/d/"},
         {"foo/a", "foo/c", "foo/c/d"}},
        {"suffixes, extensions and a lone \"*\" with negations",
         {{".gitignore", "*~\n*.tar.gz\n*.\n*\n!*.c\n!*/\n"}},
         {"a~", "b.tar.gz", "c.", "d.c", "e/f.c", "e/g", "h.gz"},
         {"a~", "b.tar.gz", "c.", "e/g", "h.gz"}},
        {"a \"*\" and then a part of fixed length matches the name's end",
         {{".gitignore", "*.py[cod]\n*.sw?\n*[!.]q\n*\\*\n"}},
         {"a.pyc", "a.pyo", "a.pyx", "py.c", ".swp", "a.sw", "a.swpx", "aq", ".q", "q", "x*", "*"},
         {"a.pyc", "a.pyo", ".swp", "aq", "x*", "*"}},
        {"globs with more than one \"*\" need every literal part",
         {{".gitignore", "*.so.*\nlib*a*b\n*[0-9]*x\n"}},
         {"a.so.1", "a.so", "so.1", "libab", "libxaxb", "lib_b", "a1x", "ax", "1x"},
         {"a.so.1", "libab", "libxaxb", "a1x", "1x"}},
        {"the user's rules are below every .gitignore",
         {{".gitignore", "!keep.log\n"}},
         {"a.log", "keep.log", "build/x", "d/build"},
         {"a.log", "build", "build/x"},
         "*.log\nbuild/\n"},
        {".git/info/exclude is over the user's rules and below the .gitignore files",
         {{".git/info/exclude", "!*.keep\n/only\n"}, {".gitignore", "!only\n"}},
         {"a.keep", "b.x", "only"},
         {"b.x"},
         "*\n!*/\n"},
    };
    return table;
}

// The parameter is the row's index, so a test's name shows only a number; SCOPED_TRACE adds the
// row's text to each failure.
class RuleCorners : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RuleCorners, LeaveOutWhatGitLeavesOut) {
    const Corner& corner = corners()[GetParam()];
    SCOPED_TRACE(corner.what);
    GitSandbox box;
    ASSERT_TRUE(box.valid());
    ASSERT_TRUE(box.init());
    std::set<std::string> entries;
    for (const std::string& entry : corner.entries) {
        const bool folder = entry.back() == '/';
        const std::string path = folder ? entry.substr(0, entry.size() - 1) : entry;
        if (folder) {
            box.folder(path);
        } else {
            box.file(path);
        }
        // Adds each folder on the way, since the walk reports folders too: a/b/logs/c gives a, a/b
        // and a/b/logs here and the full path after the loop. The ++slash steps over the "/" just
        // found; without it find() would return the same one for ever.
        for (std::size_t slash = 0; (slash = path.find('/', slash)) != std::string::npos; ++slash) {
            entries.insert(path.substr(0, slash));
        }
        entries.insert(path);
    }
    // Comes after init() so that a row's .git/info/exclude replaces the one git may have put
    // there. Rule files are not added to entries, so git is not asked about them.
    for (const auto& [path, bytes] : corner.rule_files) {
        box.file(path, bytes);
    }
    std::string excludes;
    if (!corner.user_rules.empty()) {
        excludes = box.outside_file("user-rules", corner.user_rules);
        const GitSandbox::Result set =
            box.git({QStringLiteral("config"), QStringLiteral("core.excludesFile"),
                     QString::fromStdString(excludes)});
        ASSERT_EQ(set.exit_code, 0);
    }

    const std::set<std::string> git_left_out = box.git_ignored(entries);
    EXPECT_EQ(git_left_out, corner.left_out) << "git itself differs";

    const testing::Walked walked = walk_kept(box.root(), QString::fromStdString(corner.user_rules));
    // What the walk never reached counts as left out, so a file under a skipped folder is in the
    // difference although the filter was not asked about it. The .gitignore files the walk also
    // finds are not in entries and drop out.
    EXPECT_EQ(minus(entries, walked.entries), git_left_out);
}

INSTANTIATE_TEST_SUITE_P(Table, RuleCorners, ::testing::Range<std::size_t>(0, corners().size()));

// Trees made from a fixed seed, with a .gitignore in many folders, rules of every form, and the
// names those rules are about. Every file the walk keeps is one git lists as untracked, and the
// other way round; with the user's rules as git's core.excludesFile too.
class GeneratedTrees : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedTrees, KeepWhatGitListsAsUntracked) {
    // The seed fixes the tree only as long as the draws come in the same order: one more call to
    // the generator before or between these steps shifts the later draws and changes what a given
    // seed tests.
    TreeGenerator generator(static_cast<std::uint32_t>(GetParam()));
    GitSandbox box;
    ASSERT_TRUE(box.valid());
    generator.tree(box, {}, 0);
    ASSERT_TRUE(box.init());
    // About half the seeds get one to three lines of rules here, as rules(3) draws 1 + below(3) of
    // them. The file has to follow init(), which may put its own in the same place.
    if (generator.below(2) == 0) {
        box.file(".git/info/exclude", generator.rules(3));
    }
    const std::string user_rules = generator.rules(5);

    // Nothing was added to the index, so every file that no rule ignores is untracked. git lists
    // files and not folders here, hence the comparison with walked.files; an empty folder shows up
    // on neither side.
    const std::set<std::string> untracked = box.git_untracked();
    const testing::Walked walked = walk_kept(box.root(), {});
    EXPECT_EQ(walked.files, untracked);
    EXPECT_TRUE(walked.unreadable.isEmpty());

    const std::set<std::string> with_user_rules =
        box.git_untracked(box.outside_file("user-rules", user_rules));
    EXPECT_EQ(walk_kept(box.root(), QString::fromStdString(user_rules)).files, with_user_rules)
        << "the user's rules:\n"
        << user_rules;
    // A tree whose rules leave nothing out proves little; most leave something out.
    RecordProperty("left_out", static_cast<int>(minus(untracked, with_user_rules).size()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedTrees, ::testing::Range(1, 41));

// git reads no .gitignore of the tree through a link (it warns, and goes on without its rules),
// and reads .git/info/exclude through one.
TEST(LinkedRules, AGitignoreThatIsALinkIsNotRead) {
    // Each set of rules takes something different, so the result tells which were read. The
    // exclude file's c removes d/c; the other rule would remove a and d/a if the .gitignore links
    // were followed, and both files stay. The links themselves are untracked files and are listed.
    GitSandbox box;
    ASSERT_TRUE(box.valid());
    ASSERT_TRUE(box.init());
    const std::string rules = box.outside_file("rules", "a\n");
    box.file("a");
    box.file("b");
    box.file("d/a");
    box.file("d/c");
    std::filesystem::create_symlink(rules, box.root() + "/.gitignore");
    std::filesystem::create_symlink(rules, box.root() + "/d/.gitignore");
    // create_symlink fails when the name is taken, so a file that git init put here goes first;
    // remove() does not mind when there is none.
    std::filesystem::remove(box.root() + "/.git/info/exclude");
    std::filesystem::create_symlink(box.outside_file("exclude", "c\n"),
                                    box.root() + "/.git/info/exclude");

    const testing::Walked walked = walk_kept(box.root(), {});
    EXPECT_EQ(walked.files, box.git_untracked());
    EXPECT_EQ(walked.files, (std::set<std::string>{".gitignore", "a", "b", "d/.gitignore", "d/a"}));
    EXPECT_EQ(walked.unreadable.size(), 2);
}

}  // namespace
}  // namespace quorlin
