// The scan with filters in force, against git: what a scan lists of a tree is what git lists as
// untracked in a checkout of it.

#include "engine/compare_state.h"
#include "engine/file_pool.h"
#include "engine/folder_scan.h"

#include "git_oracle.h"
#include "support/system_call_faults.h"
#include "support/temp_tree.h"

#include <QString>

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::GitSandbox;
using testing::TreeGenerator;

struct Scanned {
    std::set<std::string> files;  // native relative paths, "/" between
    LeftOut left_out;
    QStringList unreadable_rules;
};

// The scan a run makes of root, with filters, as native paths relative to the root.
Scanned scan(const std::string& root, const ScanFilters& filters, int helpers) {
    const QString program_root = QString::fromStdString(root);
    CompareState state;
    PathList list;
    Scanned out;
    ScanHooks hooks;
    hooks.rules_unreadable = [&out](const QString& file) { out.unreadable_rules << file; };
    FolderScan folder_scan(state.file_system, program_root, program_root.size(),
                           QStringLiteral("*.*"), hooks, helpers, filters);
    folder_scan.collect(list);
    out.left_out = folder_scan.left_out();
    for (qsizetype i = 1; i <= list.last(); ++i) {
        const QByteArray native = FileSystem::to_native(program_root + list.at(i));
        out.files.insert(native.sliced(static_cast<qsizetype>(root.size()) + 1).toStdString());
    }
    return out;
}

bool has_hidden_level(const std::string& path) {
    return path.front() == '.' || path.find("/.") != std::string::npos;
}

std::set<std::string> without_hidden(const std::set<std::string>& paths) {
    std::set<std::string> out;
    std::copy_if(paths.begin(), paths.end(), std::inserter(out, out.end()),
                 [](const std::string& path) { return !has_hidden_level(path); });
    return out;
}

// Generated trees with nested .gitignore files holding every form of rule, and names beginning
// with "." among the others. With the trees' own rules, the scan lists what git lists as
// untracked (less the hidden paths unless they are compared); with the user's rules as well,
// what git lists with them as its core.excludesFile; with the user's rules alone, what git lists
// with them as its only exclude file.
class FilteredScanOfGeneratedTrees : public ::testing::TestWithParam<int> {};

TEST_P(FilteredScanOfGeneratedTrees, ListWhatGitListsAsUntracked) {
    TreeGenerator generator(static_cast<std::uint32_t>(GetParam()) + 1000);
    GitSandbox box;
    ASSERT_TRUE(box.valid());
    generator.tree(box, {}, 0);
    ASSERT_TRUE(box.init());
    if (generator.below(2) == 0) {
        box.file(".git/info/exclude", generator.rules(3));
    }
    const std::string user_rules = generator.rules(5);
    const std::string excludes = box.outside_file("user-rules", user_rules);
    const std::set<std::string> untracked = box.git_untracked();
    const std::set<std::string> with_user_rules = box.git_untracked(excludes);
    const std::set<std::string> by_user_rules = box.git_untracked_by(excludes);
    const QString rules = QString::fromStdString(user_rules);

    for (const int helpers : {0, file_pool_threads()}) {
        SCOPED_TRACE(::testing::Message() << helpers << " helpers, the user's rules:\n"
                                          << user_rules);
        EXPECT_EQ(scan(box.root(), {{}, true, true}, helpers).files, untracked);
        EXPECT_EQ(scan(box.root(), {{}, true, false}, helpers).files, without_hidden(untracked));
        const ScanFilters both{IgnoreRules::parse(rules), true, true};
        EXPECT_EQ(scan(box.root(), both, helpers).files, with_user_rules);

        // git skips .git without being told; a scan without the trees' rules lists it, so its
        // paths are set aside here.
        std::set<std::string> alone =
            scan(box.root(), {IgnoreRules::parse(rules), false, true}, helpers).files;
        std::erase_if(alone, [](const std::string& path) { return path.starts_with(".git/"); });
        EXPECT_EQ(alone, by_user_rules);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FilteredScanOfGeneratedTrees, ::testing::Range(1, 21));

// What a scan lists, and counts as left out, in a small tree: every entry of the filters' doing
// counts once, a folder whatever it holds; hidden entries that are not compared are never listed,
// so neither are they counted; the .gitignore files decide whether or not they are listed.
TEST(FilteredScan, ListsAndCountsWhatItLeavesOut) {
    struct Row {
        const char* what;
        ScanFilters filters;
        std::set<std::string> files;
        qint64 files_left_out;
        qint64 folders_left_out;
    };
    const IgnoreRules objects = IgnoreRules::parse(u"*.o\n");
    const Row rows[] = {
        {"nothing in force",
         {},
         {"a.o", "keep.o", "src/b.c", "src/c.o", "build/x/y", "wt/f"},
         0,
         0},
        {"hidden entries only",
         {{}, false, true},
         {".gitignore", ".h.o", "a.o", "keep.o", "src/b.c", "src/c.o", "src/.gitignore",
          "build/x/y", ".hdir/z", ".git/config", "wt/.git", "wt/f"},
         0,
         0},
        {"the user's rules", {objects, false, false}, {"src/b.c", "build/x/y", "wt/f"}, 3, 0},
        {"the trees' rules, over the user's",
         {objects, true, false},
         {"keep.o", "src/b.c", "wt/f"},
         2,
         1},
        {"the trees' rules and hidden entries: .git is left out, a folder or a file",
         {{}, true, true},
         {".gitignore", ".h.o", "a.o", "keep.o", "src/.gitignore", "src/b.c", ".hdir/z", "wt/f"},
         2,
         2},
    };
    GitSandbox box;
    ASSERT_TRUE(box.valid());
    box.file(".gitignore", "build/\n!keep.o\n");
    box.file("src/.gitignore", "c.o\n");
    for (const char* path : {"a.o", "keep.o", ".h.o", "src/b.c", "src/c.o", "build/x/y", ".hdir/z",
                             ".git/config", "wt/f"}) {
        box.file(path, "x");
    }
    // A worktree's .git is a file.
    box.file("wt/.git", "gitdir: elsewhere\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Scanned got = scan(box.root(), row.filters, file_pool_threads());
        EXPECT_EQ(got.files, row.files);
        EXPECT_EQ(got.left_out.files, row.files_left_out);
        EXPECT_EQ(got.left_out.folders, row.folders_left_out);
        EXPECT_TRUE(got.unreadable_rules.isEmpty());
    }
}

// A folder that the filters leave out is neither listed nor opened, nor is anything below it
// reached; only its parent's listing names it.
TEST(FilteredScan, AFolderLeftOutIsNeverReached) {
    testing::TempTree tree;
    tree.file(QStringLiteral("keep/a"), "a");
    tree.file(QStringLiteral("node_modules/p/q/r"), "r");
    tree.file(QStringLiteral("node_modules/s"), "s");
    tree.file(QStringLiteral("deep/er/node_modules/t"), "t");
    tree.file(QStringLiteral(".gitignore"), "node_modules/\n");
    const std::string root = tree.root().toStdString();
    const auto reached = [](const std::vector<std::string>& paths) {
        int n = 0;
        for (const std::string& path : paths) {
            if (path.find("/node_modules") != std::string::npos) {
                ++n;
            }
        }
        return n;
    };
    const struct {
        const char* what;
        ScanFilters filters;
        int reached;
    } rows[] = {
        // Without the rules both folders are listed and their files reached: the seam sees them.
        {"no filters", {}, 5},
        {"the user's rule", {IgnoreRules::parse(u"node_modules/"), false, false}, 0},
        {"the tree's .gitignore", {{}, true, false}, 0},
    };
    for (const auto& row : rows) {
        for (const int helpers : {0, file_pool_threads()}) {
            SCOPED_TRACE(::testing::Message() << row.what << ", " << helpers << " helpers");
            std::vector<std::string> paths;
            Scanned got;
            {
                testing::SystemCallFaults faults;
                faults.record_paths();
                got = scan(root, row.filters, helpers);
                paths = faults.paths();
            }
            EXPECT_GE(paths.size(), 3U);
            EXPECT_EQ(reached(paths) > 0, row.reached > 0);
            if (row.reached == 0) {
                EXPECT_EQ(reached(paths), 0);
                EXPECT_EQ(got.files, (std::set<std::string>{"keep/a"}));
                EXPECT_EQ(got.left_out.folders, 2);
            }
        }
    }
}

}  // namespace
}  // namespace quorlin
