#include "engine/folder_scan.h"

#include "engine/file_pool.h"

#include "support/temp_tree.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::TempTree;

QStringList entries(const PathList& list) {
    QStringList out;
    for (const QString& s : list) {
        out << s;
    }
    return out;
}

// The helper counts every case runs with: none (one core), one, and more than the pool has
// threads, so that helpers also wait for a thread of their own.
constexpr int kHelperCounts[] = {0, 1, 8};

// A scan of a root as the run does it: root_len is the root's length, the pattern "*.*".
QStringList scan(const QString& root, int helpers, const ScanHooks& hooks = {}) {
    CompareState state;
    PathList list;
    FolderScan(state.file_system, root, root.size(), QStringLiteral("*.*"), hooks, helpers)
        .collect(list);
    EXPECT_EQ(list.at(0), QString());
    return entries(list);
}

// What the helpers say they listed ahead, so that a test can wait for them to be ahead instead of
// hoping they are.
class AheadWatch {
public:
    std::function<void(const QString&)> hook() {
        return [this](const QString& folder) {
            const std::lock_guard lock(mutex_);
            listed_ << folder;
            changed_.notify_all();
        };
    }
    // Waits until the helpers have listed n folders; false when they have not within a minute,
    // so that a fault fails the test instead of hanging it.
    bool wait_for(qsizetype n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1),
                                 [&] { return listed_.size() >= n; });
    }
    QStringList listed() {
        const std::lock_guard lock(mutex_);
        return listed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    QStringList listed_;
};

// The order a scan must follow, worked out independently with one lstat per entry: a folder's
// own files (and links to files) in its listing order, then each real subfolder in listing order,
// depth first. Names beginning with "." are left out.
void expected_order(const QByteArray& folder, const QString& relative, QStringList& out) {
    std::vector<QByteArray> names;
    if (DIR* dir = opendir(folder.constData())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    auto decoded = [](const QByteArray& name) {
        return FileSystem::from_native(name.constData(), static_cast<std::size_t>(name.size()));
    };
    std::vector<QByteArray> folders;
    for (const QByteArray& name : names) {
        const QByteArray path = folder + '/' + name;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) {
            continue;
        }
        struct stat target {};
        if (S_ISREG(st.st_mode) || (S_ISLNK(st.st_mode) && ::stat(path.constData(), &target) == 0 &&
                                    S_ISREG(target.st_mode))) {
            out << relative + u'\\' + decoded(name);
        } else if (S_ISDIR(st.st_mode) && !name.contains('\\')) {
            folders.push_back(name);
        }
    }
    for (const QByteArray& name : folders) {
        expected_order(folder + '/' + name, relative + u'\\' + decoded(name), out);
    }
}

QStringList expected_order(const TempTree& tree) {
    QStringList out;
    expected_order(tree.native(QString()), QString(), out);
    return out;
}

// The cases that hold whatever the number of helpers.
class FolderScanTest : public ::testing::TestWithParam<int> {};

TEST_P(FolderScanTest, TheWorkedExample) {
    TempTree tree;
    tree.file("r1");
    tree.file("r2");
    tree.file("A/a1");
    tree.file("A/C/c1");
    tree.file("B/b1");
    // The root's files in listing order, then A's subtree and B's in listing order.
    QStringList expected;
    for (const QString& name : tree.listing_order("")) {
        if (name.startsWith(u'r')) {
            expected << u'\\' + name;
        }
    }
    for (const QString& name : tree.listing_order("")) {
        if (name == QLatin1String("A")) {
            expected << QStringLiteral("\\A\\a1") << QStringLiteral("\\A\\C\\c1");
        } else if (name == QLatin1String("B")) {
            expected << QStringLiteral("\\B\\b1");
        }
    }
    EXPECT_EQ(scan(tree.root(), GetParam()), expected);

    // The same with the helpers the run has.
    EXPECT_EQ(scan(tree.root(), file_pool_threads()), expected);
}

TEST_P(FolderScanTest, FollowsTheListingOrderOfEveryFolder) {
    // Enough names that the listing order is not the order of creation.
    TempTree tree;
    for (int i = 0; i < 40; ++i) {
        tree.file(QStringLiteral("file%1.dat").arg(i), QByteArray(i, 'x'));
    }
    for (const char* folder : {"alpha", "Beta", "gamma", "d", "e.f", "zz top"}) {
        for (int i = 0; i < 12; ++i) {
            tree.file(QStringLiteral("%1/n%2").arg(folder).arg(i));
            tree.file(QStringLiteral("%1/deep/er/n%2").arg(folder).arg(i));
        }
        tree.folder(QStringLiteral("%1/empty").arg(folder));
    }
    const QStringList expected = expected_order(tree);
    ASSERT_EQ(expected.size(), 40 + 6 * 24);
    EXPECT_EQ(scan(tree.root(), GetParam()), expected);
}

TEST_P(FolderScanTest, RelativePathIsTheFullPathLessRootLenCharacters) {
    TempTree tree;
    tree.file("top.txt");
    tree.file("A/B/low.txt");
    const QString root = tree.root();
    const QString full[] = {root + QStringLiteral("\\top.txt"),
                            root + QStringLiteral("\\A\\B\\low.txt")};
    for (const qsizetype root_len : {qsizetype(0), root.size() - 3, root.size(), root.size() + 2}) {
        SCOPED_TRACE(root_len);
        CompareState state;
        PathList list;
        FolderScan(state.file_system, root, root_len, QStringLiteral("*.*"), {}, GetParam())
            .collect(list);
        ASSERT_EQ(list.last(), 2);
        EXPECT_EQ(list.at(1), full[0].mid(root_len));
        EXPECT_EQ(list.at(2), full[1].mid(root_len));
    }
    // The form the run uses: "\" and the name, "\" before every level.
    EXPECT_EQ(scan(root, GetParam()), (QStringList{"\\top.txt", "\\A\\B\\low.txt"}));
}

TEST_P(FolderScanTest, ThePatternSelectsFilesButEverySubfolderIsScanned) {
    TempTree tree;
    tree.file("a.txt");
    tree.file("b.bin");
    tree.file("S.bin/c.txt");
    tree.file("S.bin/d.bin");
    CompareState state;
    PathList list;
    FolderScan(state.file_system, tree.root(), tree.root().size(), QStringLiteral("*.txt"), {},
               GetParam())
        .collect(list);
    EXPECT_EQ(entries(list), (QStringList{"\\a.txt", "\\S.bin\\c.txt"}));
}

TEST_P(FolderScanTest, HiddenSystemAndLinkedEntries) {
    TempTree tree;
    tree.file("keep.txt", "k");
    tree.file("sub/s.txt", "s");
    tree.file(".hidden", "h");
    tree.file(".hdir/in.txt", "i");  // nothing below a hidden folder
    tree.file("sub/.h2", "h");
    tree.fifo("fifo");
    tree.socket("sock");
    tree.link("link_file", tree.path("keep.txt"));  // a link to a file is a file
    tree.link("link_dir", tree.path("sub"));        // never descended into
    tree.link("link_root", QStringLiteral("/"));
    tree.link("sub/link_up", QStringLiteral(".."));  // would loop forever if followed
    tree.link("loop_a", tree.path("loop_b"));        // a loop of links to each other
    tree.link("loop_b", tree.path("loop_a"));
    tree.link("dangling", tree.path("missing"));
    const QStringList got = scan(tree.root(), GetParam());
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()),
              (QSet<QString>{"\\keep.txt", "\\link_file", "\\sub\\s.txt"}));
    EXPECT_EQ(got, expected_order(tree));
}

TEST_P(FolderScanTest, RootsWithNothingToList) {
    TempTree tree;
    tree.folder("empty");
    tree.folder("only_folders/a/b/c");
    tree.folder("only_folders/d");
    tree.file("only_hidden/.x");
    tree.file("a_file");
    for (const char* root : {"empty", "only_folders", "only_hidden", "missing", "a_file"}) {
        SCOPED_TRACE(root);
        // Nothing here is a folder that cannot be read: a missing one, or a file, is no folder.
        QStringList unreadable;
        ScanHooks hooks;
        hooks.unreadable = [&](const QString& folder) { unreadable << folder; };
        EXPECT_TRUE(scan(tree.root() + u'\\' + QLatin1String(root), GetParam(), hooks).isEmpty());
        EXPECT_TRUE(unreadable.isEmpty());
    }
}

TEST_P(FolderScanTest, TheRootMayBeALink) {
    TempTree tree;
    tree.file("real/x");
    tree.file("real/y/z");
    tree.link("alias", tree.path("real"));
    EXPECT_EQ(scan(tree.root() + QStringLiteral("\\alias"), GetParam()),
              scan(tree.root() + QStringLiteral("\\real"), GetParam()));
    EXPECT_EQ(scan(tree.root() + QStringLiteral("\\alias"), GetParam()).size(), 2);
}

// Every listed path reaches its own file, a name with "\" in it too. A folder with "\" in its
// name is descended as itself, not read as the two levels it spells.
TEST_P(FolderScanTest, NamesWithABackslashOrNotUtf8) {
    TempTree tree;
    tree.native_file("back\\slash", "1");
    ASSERT_EQ(::mkdir(tree.native(QString()).append("/x\\y").constData(), 0755), 0);
    tree.native_file("x\\y/z", "22");
    tree.file("x/y/z", "333");
    ASSERT_EQ(::mkdir(tree.native(QString()).append("/\xff").constData(), 0755), 0);
    tree.native_file("\xff/in", "4444");
    tree.native_file("caf\xe9", "55555");
    tree.file("caf\u00e9", "666666");

    const std::map<QString, std::optional<qint64>> expected = {
        {QStringLiteral("\\back\uf05cslash"), 1},
        {QStringLiteral("\\x\uf05cy\\z"), 2},
        {QStringLiteral("\\x\\y\\z"), 3},
        {QStringLiteral("\\") + QChar(0xDCFF) + QStringLiteral("\\in"), 4},
        {QStringLiteral("\\caf") + QChar(0xDCE9), 5},
        {QStringLiteral("\\caf\u00e9"), 6},
    };
    const QStringList got = scan(tree.root(), GetParam());
    FileSystem fs;
    std::map<QString, std::optional<qint64>> size_of;
    for (const QString& relative : got) {
        const auto status = fs.status(tree.root() + relative);
        size_of[relative] = status ? std::optional(status->size) : std::nullopt;
    }
    EXPECT_EQ(size_of, expected);
    EXPECT_EQ(got.size(), 6);
}

TEST(FolderScan, AFolderThatVanishesBeforeItsTurnIsSkippedWithoutHelpers) {
    TempTree tree;
    tree.file("root.txt");
    for (const char* folder : {"one", "two", "three"}) {
        tree.file(QStringLiteral("%1/f").arg(folder));
        tree.file(QStringLiteral("%1/sub/g").arg(folder));
    }
    QStringList folders;
    for (const QString& name : tree.listing_order("")) {
        if (name != QLatin1String("root.txt")) {
            folders << name;
        }
    }
    ASSERT_EQ(folders.size(), 3);
    // When the first subfolder is reached, the last one, already gathered, disappears.
    const QString doomed = folders.last();
    QStringList expected;
    for (const QString& path : expected_order(tree)) {
        if (!path.startsWith(u'\\' + doomed + u'\\')) {
            expected << path;
        }
    }
    int calls = 0;
    std::vector<QString> unreadable;
    ScanHooks hooks;
    hooks.progress = [&] {
        if (++calls == 2) {
            ASSERT_TRUE(QDir(tree.path(doomed)).removeRecursively());
        }
    };
    hooks.unreadable = [&](const QString& folder) { unreadable.push_back(folder); };
    const QStringList got = scan(tree.root(), 0, hooks);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.size(), 5);
    EXPECT_TRUE(unreadable.empty());  // a folder that is gone is no folder that cannot be read
}

// A tree of 1 + 12 + 72 + 216 folders, two files in each.
void make_wide_tree(TempTree& tree) {
    for (int a = 0; a < 12; ++a) {
        const QString top = QStringLiteral("top %1").arg(a);
        tree.file(QStringLiteral("r%1").arg(a));
        for (int b = 0; b < 6; ++b) {
            const QString mid = QStringLiteral("%1/mid%2").arg(top).arg(b);
            for (int c = 0; c < 3; ++c) {
                const QString low = QStringLiteral("%1/low%2").arg(mid).arg(c);
                tree.file(low + QStringLiteral("/x"));
                tree.file(low + QStringLiteral("/y.txt"), "y");
            }
            tree.file(mid + QStringLiteral("/m1"));
            tree.file(mid + QStringLiteral("/m2"));
        }
        tree.file(top + QStringLiteral("/t1"));
        tree.file(top + QStringLiteral("/t2"));
    }
}
constexpr int kWideFolders = 1 + 12 + 72 + 216;

TEST(FolderScan, ManyHelpersKeepTheOrderOfOneThread) {
    TempTree tree;
    make_wide_tree(tree);
    tree.file("r_last");
    const QStringList expected = expected_order(tree);
    ASSERT_EQ(expected.size(), 13 + 12 * 2 + 72 * 2 + 216 * 2);
    EXPECT_EQ(scan(tree.root(), 0), expected);

    // Helpers racing the scan, which lists a folder itself when no helper has begun it.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(scan(tree.root(), 8), expected);
    }

    // The helpers list every folder before the scan takes the first one.
    AheadWatch watch;
    ScanHooks hooks;
    hooks.listed_ahead = watch.hook();
    bool first = true;
    hooks.progress = [&] {
        if (std::exchange(first, false)) {
            EXPECT_TRUE(watch.wait_for(kWideFolders));
        }
    };
    EXPECT_EQ(scan(tree.root(), 8, hooks), expected);
    const QStringList listed = watch.listed();
    EXPECT_EQ(listed.size(), kWideFolders);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), kWideFolders);
}

// A folder listed ahead and changed before its turn is seen as it was when it was listed, unless
// something held the scan meanwhile: then it is read as it is now. Without helpers nothing is
// listed ahead, so the change is always seen.
TEST(FolderScan, AFolderChangedBeforeItsTurn) {
    struct Row {
        int helpers;
        int change_at;  // the progress call at which the tree changes
        bool held;      // that call counts as a hold
        bool seen;      // the scan sees the change
    };
    const Row rows[] = {
        {0, 1, false, true},   {0, 40, true, true}, {8, 1, false, false},  {8, 1, true, true},
        {8, 40, false, false}, {8, 40, true, true}, {1, 40, false, false}, {1, 40, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "helpers " << row.helpers << ", call " << row.change_at
                                          << ", held " << row.held);
        TempTree tree;
        make_wide_tree(tree);
        // The last top folder in the scan's order comes long after call 40.
        QString last_top;
        for (const QString& name : tree.listing_order("")) {
            if (name.startsWith(QLatin1String("top "))) {
                last_top = name;
            }
        }
        QString doomed;
        for (const QString& name : tree.listing_order(last_top)) {
            if (doomed.isEmpty() && name.startsWith(QLatin1String("mid"))) {
                doomed = last_top + u'/' + name;
            }
        }
        const QStringList before = expected_order(tree);

        AheadWatch watch;
        std::uint64_t holds = 0;
        int calls = 0;
        QStringList after;
        ScanHooks hooks;
        hooks.listed_ahead = watch.hook();
        hooks.holds = [&] { return holds; };
        hooks.progress = [&] {
            ++calls;
            if (calls == 1 && row.helpers > 0) {
                EXPECT_TRUE(watch.wait_for(kWideFolders));
            }
            if (calls == row.change_at) {
                tree.file(last_top + QStringLiteral("/new file"), "n");
                tree.file(last_top + QStringLiteral("/mid0/low0/new too"), "n");
                tree.file(QStringLiteral("new/x"), "x");  // nothing below the root is taken yet
                EXPECT_TRUE(QDir(tree.path(doomed)).removeRecursively());
                after = expected_order(tree);
                if (row.held) {
                    ++holds;
                }
            }
        };
        const QStringList got = scan(tree.root(), row.helpers, hooks);
        ASSERT_NE(after, before);
        if (row.change_at == 1) {
            EXPECT_EQ(got, row.seen ? after : before);
        } else {
            // The root was taken before the change, so its new folder is not there.
            QStringList expected;
            for (const QString& path : row.seen ? after : before) {
                if (!path.startsWith(QLatin1String("\\new\\"))) {
                    expected << path;
                }
            }
            EXPECT_EQ(got, expected);
        }
    }
}

// A folder that cannot be read is left out with everything below it, and is reported at its
// turn, in the scan's order, with its full path.
TEST(FolderScan, AFolderThatCannotBeReadIsLeftOutAndReported) {
    TempTree tree;
    tree.file("before.txt");
    tree.file("open1/a");
    tree.file("open1/inner/x");
    tree.file("open1/inner/shut/y");
    tree.file("open2/b");
    tree.file("locked/secret");
    tree.file("locked/inner/deeper");
    QStringList expected;
    for (const QString& path : expected_order(tree)) {
        if (!path.startsWith(QStringLiteral("\\locked\\")) &&
            !path.startsWith(QStringLiteral("\\open1\\inner\\shut\\"))) {
            expected << path;
        }
    }
    ASSERT_EQ(expected.size(), 4);
    QStringList expected_unreadable;
    for (const QString& name : tree.listing_order("")) {
        if (name == QLatin1String("locked")) {
            expected_unreadable << tree.root() + QStringLiteral("\\locked");
        } else if (name == QLatin1String("open1")) {
            expected_unreadable << tree.root() + QStringLiteral("\\open1\\inner\\shut");
        }
    }
    // The unprivileged user must reach the tree (a temporary folder is private).
    ASSERT_EQ(::chmod(tree.native(QString()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(tree.native("locked").constData(), 0), 0);
    ASSERT_EQ(::chmod(tree.native("open1/inner/shut").constData(), 0), 0);

    // The scan and its reports, as lines: the paths, "--", the folders that cannot be read, and
    // the same for a root that cannot be read.
    const auto scanned = [&](const QString& root) {
        QStringList unreadable;
        ScanHooks hooks;
        hooks.unreadable = [&](const QString& folder) { unreadable << folder; };
        const QStringList got = scan(root, 0, hooks);
        return got.join(u'\n') + QStringLiteral("\n--\n") + unreadable.join(u'\n');
    };
    const std::optional<QByteArray> out = testing::run_unprivileged([&] {
        return (scanned(tree.root()) + QStringLiteral("\n==\n") +
                scanned(tree.root() + QStringLiteral("\\locked")))
            .toUtf8();
    });
    ASSERT_TRUE(out.has_value()) << "the unprivileged scan did not finish";
    EXPECT_EQ(QString::fromUtf8(*out),
              expected.join(u'\n') + QStringLiteral("\n--\n") + expected_unreadable.join(u'\n') +
                  QStringLiteral("\n==\n\n--\n") + tree.root() + QStringLiteral("\\locked"));
}

TEST_P(FolderScanTest, FoldersPastTheLongestPathAreReportedAndSkipped) {
    TempTree tree;
    tree.file("after/x");
    // A chain of folders, each holding f, that goes on past the longest path the system takes.
    const QByteArray name(200, 'd');
    QByteArray native = tree.native(QString());
    QString relative;
    QStringList reachable;
    QStringList too_long;
    int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int levels = 0;
    while (native.size() < PATH_MAX + 400) {
        ASSERT_EQ(::mkdirat(fd, name.constData(), 0755), 0);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(next, 0);
        ::close(fd);
        fd = next;
        native += '/' + name;
        relative += u'\\' + QString::fromLatin1(name);
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
        if (native.size() < PATH_MAX) {
            reachable << relative + QStringLiteral("\\f");
        } else {
            too_long << tree.root() + relative;
        }
        ++levels;
    }
    ::close(fd);
    ASSERT_LT(reachable.size(), levels);  // the chain does go past the limit

    QStringList unreadable;
    ScanHooks hooks;
    hooks.unreadable = [&](const QString& folder) { unreadable << folder; };
    const QStringList got = scan(tree.root(), GetParam(), hooks);
    QStringList expected = reachable;
    expected << QStringLiteral("\\after\\x");
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()),
              QSet<QString>(expected.begin(), expected.end()));
    EXPECT_EQ(got.size(), expected.size());
    // Only the first folder past the limit is seen at all.
    EXPECT_EQ(unreadable, QStringList{too_long.constFirst()});
}

TEST_P(FolderScanTest, AbandonEndsTheScanAtAFoldersTurn) {
    // Asked at each turn, after the repaint and once the folder's files are in: the scan ends at
    // the first true, with the files of the folders taken so far, however far its helpers were.
    TempTree tree;
    tree.file(QStringLiteral("top"), "t");
    for (int i = 0; i < 60; ++i) {
        tree.file(QStringLiteral("d%1/f").arg(i), "f");
    }
    QStringList folders = tree.listing_order(QString());
    folders.removeAll(QStringLiteral("top"));
    for (const int asked_true : {1, 2, 5}) {
        SCOPED_TRACE(asked_true);
        int turns = 0;
        int asked = 0;
        ScanHooks hooks;
        hooks.progress = [&turns] { ++turns; };
        hooks.abandon = [&asked, asked_true] { return ++asked == asked_true; };
        CompareState state;
        PathList list;
        FolderScan folder_scan(state.file_system, tree.root(), tree.root().size(),
                               QStringLiteral("*.*"), hooks, GetParam());
        EXPECT_FALSE(folder_scan.collect(list));
        // Two questions a turn: the folders whose files went in are those whose second came.
        const int taken = asked_true / 2;
        EXPECT_EQ(turns, (asked_true + 1) / 2);
        QStringList expected;
        for (int k = 0; k < taken; ++k) {
            expected << (k == 0 ? QStringLiteral("\\top")
                                : QStringLiteral("\\%1\\f").arg(folders.at(k - 1)));
        }
        EXPECT_EQ(entries(list), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Helpers, FolderScanTest, ::testing::ValuesIn(kHelperCounts),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "_helpers";
                         });

}  // namespace
}  // namespace quorlin
