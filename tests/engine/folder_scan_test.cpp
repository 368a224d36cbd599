#include "engine/folder_scan.h"

#include "support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>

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

// A scan of a root as the run does it: root_len is the root's length, the pattern "*.*".
QStringList scan(const QString& root, const std::function<void()>& progress = {}) {
    CompareState state;
    state.root_len = root.size();
    PathList list;
    collect_files(state, root, QStringLiteral("*.*"), list, progress);
    EXPECT_EQ(list.at(0), QString());
    return entries(list);
}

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

TEST(FolderScan, TheWorkedExample) {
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
    EXPECT_EQ(scan(tree.root()), expected);
}

TEST(FolderScan, FollowsTheListingOrderOfEveryFolder) {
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
    EXPECT_EQ(scan(tree.root()), expected);
}

TEST(FolderScan, RelativePathIsTheFullPathLessRootLenCharacters) {
    TempTree tree;
    tree.file("top.txt");
    tree.file("A/B/low.txt");
    const QString root = tree.root();
    const QString full[] = {root + QStringLiteral("\\top.txt"),
                            root + QStringLiteral("\\A\\B\\low.txt")};
    for (const qsizetype root_len : {qsizetype(0), root.size() - 3, root.size(), root.size() + 2}) {
        SCOPED_TRACE(root_len);
        CompareState state;
        state.root_len = root_len;
        PathList list;
        collect_files(state, root, QStringLiteral("*.*"), list);
        ASSERT_EQ(list.last(), 2);
        EXPECT_EQ(list.at(1), full[0].mid(root_len));
        EXPECT_EQ(list.at(2), full[1].mid(root_len));
    }
    // The form the run uses: "\" and the name, "\" before every level.
    EXPECT_EQ(scan(root), (QStringList{"\\top.txt", "\\A\\B\\low.txt"}));
}

TEST(FolderScan, ThePatternSelectsFilesButEverySubfolderIsScanned) {
    TempTree tree;
    tree.file("a.txt");
    tree.file("b.bin");
    tree.file("S.bin/c.txt");
    tree.file("S.bin/d.bin");
    CompareState state;
    state.root_len = tree.root().size();
    PathList list;
    collect_files(state, tree.root(), QStringLiteral("*.txt"), list);
    EXPECT_EQ(entries(list), (QStringList{"\\a.txt", "\\S.bin\\c.txt"}));
}

TEST(FolderScan, HiddenSystemAndLinkedEntries) {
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
    const QStringList got = scan(tree.root());
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()),
              (QSet<QString>{"\\keep.txt", "\\link_file", "\\sub\\s.txt"}));
    EXPECT_EQ(got, expected_order(tree));
}

TEST(FolderScan, RootsWithNothingToList) {
    TempTree tree;
    tree.folder("empty");
    tree.folder("only_folders/a/b/c");
    tree.folder("only_folders/d");
    tree.file("only_hidden/.x");
    tree.file("a_file");
    for (const char* root : {"empty", "only_folders", "only_hidden", "missing", "a_file"}) {
        SCOPED_TRACE(root);
        EXPECT_TRUE(scan(tree.root() + u'\\' + QLatin1String(root)).isEmpty());
    }
}

TEST(FolderScan, TheRootMayBeALink) {
    TempTree tree;
    tree.file("real/x");
    tree.file("real/y/z");
    tree.link("alias", tree.path("real"));
    EXPECT_EQ(scan(tree.root() + QStringLiteral("\\alias")),
              scan(tree.root() + QStringLiteral("\\real")));
    EXPECT_EQ(scan(tree.root() + QStringLiteral("\\alias")).size(), 2);
}

// Every listed path reaches its own file, a name with "\" in it too. A folder with "\" in its
// name is descended as itself, not read as the two levels it spells.
TEST(FolderScan, NamesWithABackslashOrNotUtf8) {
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
    const QStringList got = scan(tree.root());
    FileSystem fs;
    std::map<QString, std::optional<qint64>> size_of;
    for (const QString& relative : got) {
        size_of[relative] = fs.file_size(tree.root() + relative);
    }
    EXPECT_EQ(size_of, expected);
    EXPECT_EQ(got.size(), 6);
}

TEST(FolderScan, AFolderThatVanishesDuringTheScanIsSkipped) {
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
    const QStringList got = scan(tree.root(), [&] {
        if (++calls == 2) {
            ASSERT_TRUE(QDir(tree.path(doomed)).removeRecursively());
        }
    });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.size(), 5);
}

TEST(FolderScan, AFolderThatCannotBeReadIsSkippedSilently) {
    TempTree tree;
    tree.file("before.txt");
    tree.file("open1/a");
    tree.file("open2/b");
    tree.file("locked/secret");
    tree.file("locked/inner/deeper");
    QStringList expected;
    for (const QString& path : expected_order(tree)) {
        if (!path.startsWith(QStringLiteral("\\locked\\"))) {
            expected << path;
        }
    }
    ASSERT_EQ(expected.size(), 3);
    ASSERT_EQ(::chmod(tree.native(QString()).constData(), 0755), 0);

    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(tree.native("locked").constData(), 0), 0);
        const QStringList got = scan(tree.root());
        ::chmod(tree.native("locked").constData(), 0755);
        EXPECT_EQ(got, expected);
        return;
    }

    // Root reads every folder, so the scan runs in a child that has become nobody.
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        GTEST_SKIP() << "no user nobody to drop privileges to";
    }
    ASSERT_EQ(::chmod(tree.native("locked").constData(), 0700), 0);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (::setgroups(0, nullptr) != 0 ||
            ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
            ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0) {
            ::_exit(2);
        }
        const QByteArray out = scan(tree.root()).join(u'\n').toUtf8();
        const bool written =
            ::write(pipe_fds[1], out.constData(), static_cast<size_t>(out.size())) == out.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(pipe_fds[1]);
    QByteArray out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, n);
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(QString::fromUtf8(out).split(u'\n'), expected);
}

TEST(FolderScan, FoldersPastTheLongestPathAreSkipped) {
    TempTree tree;
    tree.file("after/x");
    // A chain of folders, each holding f, that goes on past the longest path the system takes.
    const QByteArray name(200, 'd');
    QByteArray native = tree.native(QString());
    QString relative;
    QStringList reachable;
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
        }
        ++levels;
    }
    ::close(fd);
    ASSERT_LT(reachable.size(), levels);  // the chain does go past the limit

    const QStringList got = scan(tree.root());
    QStringList expected = reachable;
    expected << QStringLiteral("\\after\\x");
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()),
              QSet<QString>(expected.begin(), expected.end()));
    EXPECT_EQ(got.size(), expected.size());
}

TEST(InList, MatchesExactlyWithSlotZeroIncluded) {
    PathList list;
    EXPECT_TRUE(in_list(QString(), list));  // slot 0 of even an empty list
    list.append(QStringLiteral("\\a.txt"));
    list.append(QStringLiteral("\\dir\\caf\u00e9"));
    const std::pair<QString, bool> rows[] = {
        {"\\a.txt", true},
        {"\\A.txt", false},  // letter case counts
        {"\\a.tx", false},
        {"\\a.txt ", false},
        {"a.txt", false},
        {"\\dir\\caf\u00e9", true},
        {"\\dir\\cafe\u0301", false},  // the same name in another normal form is another name
        {"", true},
    };
    for (const auto& [path, found] : rows) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(in_list(path, list), found);
    }
}

}  // namespace
}  // namespace quorlin
