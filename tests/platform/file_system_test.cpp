#include "platform/file_system.h"

#include "support/qt_printers.h"
#include "support/system_call_faults.h"
#include "support/temp_tree.h"
#include "support/unprivileged.h"

#include <QFile>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::TempTree;

// The program's form of a path below the tree: the root, "\" and the parts joined by "\".
QString sys(const TempTree& tree, const QString& relative) {
    QString p = relative;
    p.replace(u'/', u'\\');
    return relative.isEmpty() ? tree.root() : tree.root() + u'\\' + p;
}

// One folder holding one entry of every kind the rules tell apart.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.valid());
        tree.file("plain.txt", "hello");
        tree.file("empty");
        tree.file("noext", "x");
        tree.file("readonly.txt", "ro");
        ASSERT_EQ(::chmod(tree.native("readonly.txt").constData(), 0444), 0);
        tree.file("sub/inner.txt", "inner");
        tree.file(".hidden", "h");
        tree.file(".hiddendir/x", "x");
        tree.fifo("fifo");
        tree.socket("sock");
        tree.link("link_file", tree.path("plain.txt"));
        tree.link("link_dir", tree.path("sub"));
        tree.link("dangling", tree.path("missing"));
    }

    // The names a listing returns, in its order, with their attributes.
    std::vector<std::pair<QString, int>> list(const QString& folder_and_pattern) {
        std::vector<std::pair<QString, int>> out;
        FileSystem::Listing listing = fs.start_files_and_folders(folder_and_pattern);
        while (listing.advance()) {
            out.emplace_back(listing.name(), listing.attributes());
        }
        return out;
    }

    TempTree tree;
    FileSystem fs;
};

TEST_F(FileSystemTest, ExistenceAndSizeFollowTheRules) {
    struct Row {
        QString path;  // relative, "/" between parts; written with "\" for the call
        bool file;
        bool folder;
        std::optional<qint64> size;
    };
    const Row rows[] = {
        {"plain.txt", true, false, 5},
        {"empty", true, false, 0},
        {"readonly.txt", true, false, 2},
        {"sub", false, true, std::nullopt},
        {"sub/inner.txt", true, false, 5},
        {".hidden", true, false, 1},
        {"missing", false, false, std::nullopt},
        {"sub/missing", false, false, std::nullopt},
        {"plain.txt/x", false, false, std::nullopt},
        {"link_file", true, false, 5},            // a link to a file is the file
        {"link_dir", false, true, std::nullopt},  // a root may be a link to a folder
        {"dangling", false, false, std::nullopt},
        {"fifo", false, false, std::nullopt},
        {"sock", false, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const QString path = sys(tree, row.path);
        EXPECT_EQ(fs.file_exists(path), row.file);
        EXPECT_EQ(fs.folder_exists(path), row.folder);
        const auto status = fs.status(path);
        EXPECT_EQ(status && status->is_file ? std::optional(status->size) : std::nullopt, row.size);
    }
    // Both separators reach the same folder, with or without a trailing one.
    EXPECT_TRUE(fs.folder_exists(tree.root() + QStringLiteral("\\sub\\")));
    EXPECT_TRUE(fs.folder_exists(tree.root() + QStringLiteral("/sub/")));
    EXPECT_TRUE(fs.file_exists(tree.root() + QStringLiteral("/sub\\inner.txt")));
    // Paths that can name nothing.
    EXPECT_FALSE(fs.file_exists(QString()));
    EXPECT_FALSE(fs.folder_exists(QString()));
    EXPECT_FALSE(fs.file_exists(sys(tree, "plain.txt") + QChar(0) + QStringLiteral("x")));
}

TEST_F(FileSystemTest, AttributeSets) {
    using FS = FileSystem;
    const std::pair<QString, std::optional<int>> rows[] = {
        {"plain.txt", FS::kNormal},
        {"readonly.txt", FS::kReadOnly},
        {"sub", FS::kDirectory},
        {".hidden", FS::kHidden},
        {".hiddendir", FS::kHidden | FS::kDirectory},
        {"fifo", FS::kSystem},
        {"sock", FS::kSystem},
        {"link_file", FS::kNormal},
        {"link_dir", FS::kSystem},  // never a folder, so never descended into
        {"dangling", FS::kSystem},
        {"missing", std::nullopt},
    };
    for (const auto& [path, bits] : rows) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(fs.attributes(sys(tree, path)), bits);
    }
}

// One read of the folder gives its plain files that match the pattern and every folder, in the
// directory's own order, with the entries no listing returns skipped.
TEST_F(FileSystemTest, OneListingGivesTheFilesAndTheFoldersInTheSystemsOrder) {
    const std::set<QString> files = {"plain.txt", "empty", "noext", "readonly.txt", "link_file"};
    auto expected = [&](const std::set<QString>& matching) {
        std::vector<std::pair<QString, int>> out;
        for (const QString& name : tree.listing_order("")) {
            if (name == QLatin1String("sub")) {
                out.emplace_back(name, FileSystem::kDirectory);
            } else if (matching.count(name)) {
                out.emplace_back(name, FileSystem::kNormal);
            }
        }
        return out;
    };
    const auto every = list(sys(tree, "*.*"));
    EXPECT_EQ(every, expected(files));
    EXPECT_EQ(every.size(), 6u);  // five files and "sub"
    EXPECT_EQ(list(sys(tree, "*.txt")), expected({"plain.txt", "readonly.txt"}));
    // A pattern that matches no file, or names nothing at all, still lists every folder.
    EXPECT_EQ(list(sys(tree, "nothing*")), expected({}));
    EXPECT_EQ(list(sys(tree, QString(QChar(0xD800)))), expected({}));
}

TEST_F(FileSystemTest, PatternsMatchNames) {
    auto names = [&](const QString& pattern) {
        std::set<QString> out;
        for (const auto& [name, bits] : list(sys(tree, pattern))) {
            if (bits != FileSystem::kDirectory) {
                out.insert(name);
            }
        }
        return out;
    };
    const std::set<QString> every = {"plain.txt", "empty", "noext", "readonly.txt", "link_file"};
    EXPECT_EQ(names("*.*"), every);  // also the names without a dot
    EXPECT_EQ(names("*"), every);
    EXPECT_EQ(names("*.txt"), (std::set<QString>{"plain.txt", "readonly.txt"}));
    EXPECT_EQ(names("?oext"), (std::set<QString>{"noext"}));
    EXPECT_EQ(names("nothing*"), std::set<QString>{});
}

TEST_F(FileSystemTest, ListingsThatCannotStartEndAtOnceAndListingsAreIndependent) {
    EXPECT_TRUE(list(sys(tree, "missing/*.*")).empty());
    EXPECT_TRUE(list(sys(tree, "plain.txt/*.*")).empty());
    EXPECT_TRUE(list(sys(tree, "link_dir/../missing/*.*")).empty());

    // Two listings in progress at once do not disturb each other.
    FileSystem::Listing outer = fs.start_files_and_folders(sys(tree, "*.*"));
    FileSystem::Listing inner = fs.start_files_and_folders(sys(tree, "sub/*.*"));
    std::set<QString> outer_names;
    std::set<QString> inner_names;
    bool more_outer = true;
    bool more_inner = true;
    while (more_outer || more_inner) {
        if (more_outer && outer.advance()) {
            outer_names.insert(outer.name());
        } else {
            more_outer = false;
        }
        if (more_inner && inner.advance()) {
            inner_names.insert(inner.name());
        } else {
            more_inner = false;
        }
    }
    EXPECT_EQ(outer_names.size(), 6u);
    EXPECT_EQ(inner_names, std::set<QString>{"inner.txt"});
    EXPECT_FALSE(outer.advance());  // an ended listing stays ended
}

TEST_F(FileSystemTest, ReaderReadsTheBytesAndNeverWaitsOnAPipe) {
    tree.file("data", QByteArray("0123456789"));
    FileSystem::Reader reader = fs.open_for_read(sys(tree, "data"));
    ASSERT_TRUE(reader.is_open());
    EXPECT_EQ(reader.length(), 10);
    char buffer[8] = {};
    ASSERT_EQ(reader.read(buffer, 4), 4);
    EXPECT_EQ(QByteArray(buffer, 4), "0123");
    ASSERT_EQ(reader.read(buffer, 8), 6);  // short: the end of the file
    EXPECT_EQ(QByteArray(buffer, 6), "456789");
    EXPECT_EQ(reader.read(buffer, 8), 0);

    FileSystem::Reader moved = std::move(reader);
    EXPECT_TRUE(moved.is_open());
    EXPECT_FALSE(reader.is_open());  // NOLINT(bugprone-use-after-move): moved-from is closed
    EXPECT_EQ(reader.read(buffer, 1), -1);

    EXPECT_FALSE(fs.open_for_read(sys(tree, "missing")).is_open());
    EXPECT_FALSE(fs.open_for_read(sys(tree, "sub")).is_open());
    EXPECT_FALSE(fs.open_for_read(sys(tree, "fifo")).is_open());  // no writer: must not wait
    EXPECT_TRUE(fs.open_for_read(sys(tree, "link_file")).is_open());
}

// Two readers are of the same file when they are of one file, whatever the paths that reached
// it; a file put in another's place is not that file.
TEST_F(FileSystemTest, ReadersTellWhetherTheyAreOfTheSameFile) {
    tree.file("data", QByteArray("0123456789"));
    const FileSystem::Reader first = fs.open_for_read(sys(tree, "data"));
    ASSERT_TRUE(first.is_open());
    EXPECT_TRUE(fs.open_for_read(sys(tree, "data")).same_file(first));
    EXPECT_TRUE(fs.open_for_read(sys(tree, "link_file"))
                    .same_file(fs.open_for_read(sys(tree, "plain.txt"))));
    EXPECT_FALSE(fs.open_for_read(sys(tree, "plain.txt")).same_file(first));
    EXPECT_FALSE(FileSystem::Reader().same_file(first));
    EXPECT_FALSE(first.same_file(FileSystem::Reader()));

    tree.file("other", QByteArray("0123456789"));
    ASSERT_EQ(::rename(tree.native("other").constData(), tree.native("data").constData()), 0);
    const FileSystem::Reader again = fs.open_for_read(sys(tree, "data"));
    ASSERT_TRUE(again.is_open());
    EXPECT_FALSE(again.same_file(first));
    FileSystem::Reader moved = fs.open_for_read(sys(tree, "data"));
    const FileSystem::Reader taken = std::move(moved);
    EXPECT_TRUE(taken.same_file(again));
}

// What a status call and an open for reading told.
QString told(const std::optional<FileSystem::Status>& status, const FileSystem::Reader& reader) {
    QString out = !status             ? QStringLiteral("nothing")
                  : status->is_file   ? QStringLiteral("file of %1").arg(status->size)
                  : status->is_folder ? QStringLiteral("folder")
                                      : QStringLiteral("other");
    if (reader.is_open()) {
        out += QStringLiteral(", open at %1").arg(reader.length());
    }
    return out;
}

// What they tell about path, by path or through folder.
QString told(const FileSystem& fs, const QString& path, FileSystem::FolderCache* folder) {
    const auto status = folder != nullptr ? fs.status(path, *folder) : fs.status(path);
    return told(status,
                folder != nullptr ? fs.open_for_read(path, *folder) : fs.open_for_read(path));
}

// The same for the path folder + name, through cache.
QString told(const FileSystem& fs, const QString& folder, QStringView name,
             FileSystem::FolderCache& cache) {
    const auto status = fs.status(folder, name, cache);
    return told(status, fs.open_for_read(folder, name, cache));
}

// Paths looked up one after another through one held folder, in an order where some share
// their folder and some do not: each gives what its path calls give, and so does each path
// handed on as a folder and a name, split before or after any of its separators (after the last
// one the folder is held) or not at all.
TEST_F(FileSystemTest, CallsThroughAHeldFolderGiveWhatPathCallsGive) {
    ASSERT_EQ(::mkdir(tree.native(QString()).append("/x\\y").constData(), 0755), 0);
    tree.native_file("x\\y/in", "7777777");
    ASSERT_EQ(::mkdir(tree.native(QString()).append("/caf\xe9").constData(), 0755), 0);
    tree.native_file("caf\xe9/in", "88");
    const QString root = tree.root();
    const QString paths[] = {
        sys(tree, "plain.txt"),
        sys(tree, "empty"),
        sys(tree, "missing"),
        sys(tree, "readonly.txt"),
        sys(tree, "sub/inner.txt"),
        sys(tree, "sub/missing"),
        sys(tree, "link_file"),
        sys(tree, "link_dir"),
        sys(tree, "link_dir/inner.txt"),  // a folder that is a link
        sys(tree, "dangling"),
        sys(tree, "fifo"),
        sys(tree, "sock"),
        sys(tree, "plain.txt/x"),  // a folder that is a file
        sys(tree, "gone/f"),       // a folder that is not there
        sys(tree, "gone/g"),
        sys(tree, "dangling/f"),
        sys(tree, "sub/"),  // a trailing separator names the folder
        root + QStringLiteral("\\sub\\\\inner.txt"),
        root + QStringLiteral("/sub\\inner.txt"),
        sys(tree, "link_dir/../plain.txt"),
        sys(tree, ".hidden"),
        root + QStringLiteral("\\x\uf05cy\\in"),  // a folder whose name holds a "\"
        root + QStringLiteral("\\x\uf05cy"),
        root + QStringLiteral("\\caf") + QChar(0xDCE9) + QStringLiteral("\\in"),
        sys(tree, "sub/inner.txt"),
        sys(tree, "sub/in") + QChar(0) + QStringLiteral("ner.txt"),  // names nothing
        sys(tree, "sub/inner") + QChar(0xD800),
        root + QChar(0xDC41) + QStringLiteral("\\f"),
        QString(),
        QStringLiteral("\\"),
    };
    FileSystem::FolderCache folder;
    FileSystem::FolderCache split;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString by_path = told(fs, path, nullptr);
        EXPECT_EQ(told(fs, path, &folder), by_path);
        FileSystem::FolderCache fresh;
        EXPECT_EQ(told(fs, path, &fresh), by_path);
        // Before and after each separator, one character further, and with no folder at all.
        std::vector<qsizetype> splits{0};
        for (qsizetype at = 0; at < path.size(); ++at) {
            if (path.at(at) == u'\\' || path.at(at) == u'/') {
                splits.insert(splits.end(), {at, at + 1, std::min(at + 2, path.size())});
            }
        }
        for (const qsizetype at : splits) {
            SCOPED_TRACE(at);
            const QString in = path.first(at);
            const QStringView name = QStringView(path).sliced(at);
            EXPECT_EQ(told(fs, in, name, split), by_path);
            FileSystem::FolderCache fresh_split;
            EXPECT_EQ(told(fs, in, name, fresh_split), by_path);
        }
    }
    // The rows above reach every kind of answer.
    EXPECT_EQ(told(fs, sys(tree, "sub/inner.txt"), &folder),
              QStringLiteral("file of 5, open at 5"));
    EXPECT_EQ(told(fs, sys(tree, "link_dir/inner.txt"), &folder),
              QStringLiteral("file of 5, open at 5"));
    EXPECT_EQ(told(fs, root + QStringLiteral("\\x\uf05cy\\in"), &folder),
              QStringLiteral("file of 7, open at 7"));
    EXPECT_EQ(told(fs, sys(tree, "sub"), &folder), QStringLiteral("folder"));
    EXPECT_EQ(told(fs, sys(tree, "fifo"), &folder), QStringLiteral("other"));
    EXPECT_EQ(told(fs, sys(tree, "gone/f"), &folder), QStringLiteral("nothing"));
}

// A held folder is the folder it was when it was opened, which is why a cache lives for one batch
// of calls only: a cache made after a folder was replaced finds the new one.
TEST_F(FileSystemTest, AHeldFolderIsTheFolderItWasWhenOpened) {
    tree.file("r/f", "old");
    FileSystem::FolderCache held;
    ASSERT_EQ(told(fs, sys(tree, "r/f"), &held), QStringLiteral("file of 3, open at 3"));
    ASSERT_EQ(::rename(tree.native("r").constData(), tree.native("r_old").constData()), 0);
    tree.file("r/f", "new one");
    EXPECT_EQ(told(fs, sys(tree, "r/f"), &held), QStringLiteral("file of 3, open at 3"));
    FileSystem::FolderCache fresh;
    EXPECT_EQ(told(fs, sys(tree, "r/f"), &fresh), QStringLiteral("file of 7, open at 7"));
    // Another folder in between lets it go.
    EXPECT_EQ(told(fs, sys(tree, "plain.txt"), &held), QStringLiteral("file of 5, open at 5"));
    EXPECT_EQ(told(fs, sys(tree, "r/f"), &held), QStringLiteral("file of 7, open at 7"));
}

// One string handed on as the folder of several calls, with calls for other folders in between,
// whether by path or as another string: each call finds the file in the folder it names.
TEST_F(FileSystemTest, AFolderHandedOnAgainAfterAnotherIsHeldAgain) {
    tree.file("a/f", "1");
    tree.file("b/f", "22");
    const QString a = sys(tree, "a/");
    const QString b = sys(tree, "b/");
    FileSystem::FolderCache cache;
    EXPECT_EQ(told(fs, a, u"f", cache), QStringLiteral("file of 1, open at 1"));
    EXPECT_EQ(told(fs, sys(tree, "b/f"), &cache), QStringLiteral("file of 2, open at 2"));
    EXPECT_EQ(told(fs, a, u"f", cache), QStringLiteral("file of 1, open at 1"));
    EXPECT_EQ(told(fs, b, u"f", cache), QStringLiteral("file of 2, open at 2"));
    EXPECT_EQ(told(fs, a, u"f", cache), QStringLiteral("file of 1, open at 1"));
    EXPECT_EQ(told(fs, QString(a), u"f", cache), QStringLiteral("file of 1, open at 1"));
}

// Without the privileges of root: a folder that may not be searched hides its files from a held
// folder as from a path, and one that may not be read does not.
TEST_F(FileSystemTest, HeldFoldersNeedTheSamePermissionsAsPaths) {
    const struct {
        const char* folder;
        mode_t mode;
    } rows[] = {{"none", 0}, {"search", 0111}, {"read", 0444}, {"both", 0555}};
    for (const auto& row : rows) {
        tree.file(QString::fromLatin1(row.folder) + QStringLiteral("/f"), "1234");
        tree.file(QString::fromLatin1(row.folder) + QStringLiteral("/g"), "12");
    }
    for (const auto& row : rows) {
        ASSERT_EQ(::chmod(tree.native(QString::fromLatin1(row.folder)).constData(), row.mode), 0);
    }
    ASSERT_EQ(::chmod(tree.native(QString()).constData(), 0755), 0);
    const std::optional<QByteArray> out = testing::run_unprivileged([&] {
        QStringList lines;
        FileSystem::FolderCache folder;
        for (const auto& row : rows) {
            for (const char* name : {"/f", "/g"}) {
                const QString path =
                    sys(tree, QString::fromLatin1(row.folder) + QLatin1String(name));
                lines << QString::fromLatin1(row.folder) + QLatin1String(name) + u' ' +
                             told(fs, path, &folder) + QStringLiteral(" / ") +
                             told(fs, path, nullptr);
            }
        }
        return lines.join(u'\n').toUtf8();
    });
    for (const auto& row : rows) {
        ASSERT_EQ(::chmod(tree.native(QString::fromLatin1(row.folder)).constData(), 0755), 0);
    }
    ASSERT_TRUE(out.has_value()) << "the unprivileged run did not finish";
    EXPECT_EQ(QString::fromUtf8(*out),
              QStringLiteral("none/f nothing / nothing\n"
                             "none/g nothing / nothing\n"
                             "search/f file of 4, open at 4 / file of 4, open at 4\n"
                             "search/g file of 2, open at 2 / file of 2, open at 2\n"
                             "read/f nothing / nothing\n"
                             "read/g nothing / nothing\n"
                             "both/f file of 4, open at 4 / file of 4, open at 4\n"
                             "both/g file of 2, open at 2 / file of 2, open at 2"));
}

using testing::SystemCallFaults;
using Call = SystemCallFaults::Call;

// Calls the system interrupted are made again, and what they give is still exact.
TEST_F(FileSystemTest, InterruptedCallsAreMadeAgain) {
    tree.file("data", QByteArray("0123456789"));
    SystemCallFaults faults;
    FileSystem::Reader reader = fs.open_for_read(sys(tree, "data"));
    ASSERT_TRUE(reader.is_open());
    faults.fail(Call::Read, EINTR, 2);
    char buffer[16] = {};
    ASSERT_EQ(reader.read(buffer, 16), 10);
    EXPECT_EQ(QByteArray(buffer, 10), "0123456789");
    EXPECT_EQ(faults.count(Call::Read), 4);  // two interrupted, the bytes, the end

    // Interrupted and short writes alike are taken up until every byte is written.
    QFile out(tree.path("out"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    faults.fail(Call::Write, EINTR, 2, 1);
    faults.limit_writes(3);
    const QByteArray bytes("line one\r\nline two\r\n\0tail", 25);
    EXPECT_TRUE(FileSystem::write_all(out.handle(), bytes.constData(), bytes.size()));
    out.close();
    EXPECT_EQ(faults.count(Call::Write), 11);  // nine pieces of three bytes at most, two retries
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes);
}

// A read that fails is no end of the file; a write that fails ends the write; a listing whose
// read fails ends there, and one whose folder cannot be opened ends at once.
TEST_F(FileSystemTest, FailedCallsAreFailures) {
    tree.file("data", QByteArray("0123456789"));
    SystemCallFaults faults;
    FileSystem::Reader reader = fs.open_for_read(sys(tree, "data"));
    ASSERT_TRUE(reader.is_open());
    faults.fail(Call::Read, EIO);
    char buffer[16] = {};
    EXPECT_EQ(reader.read(buffer, 16), -1);

    faults.fail(Call::Open, EINTR);  // not made again: no open of a regular file is interrupted
    EXPECT_FALSE(fs.open_for_read(sys(tree, "data")).is_open());
    // A file whose status cannot be had once it is open is closed again.
    const int closes = faults.count(Call::Close);
    faults.fail(Call::Stat, EIO);
    EXPECT_FALSE(fs.open_for_read(sys(tree, "data")).is_open());
    EXPECT_EQ(faults.count(Call::Close), closes + 1);

    QFile out(tree.path("out"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    faults.fail(Call::Write, ENOSPC, 1, 1);
    faults.limit_writes(4);
    EXPECT_FALSE(FileSystem::write_all(out.handle(), "0123456789", 10));
    out.close();
    EXPECT_EQ(faults.count(Call::Write), 2);  // nothing after the failure
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "0123");

    // Both are told from a listing that simply ended.
    faults.fail(Call::Readdir, EIO);
    FileSystem::Listing read_fails = fs.start_files_and_folders(sys(tree, "sub/*.*"));
    EXPECT_FALSE(read_fails.advance());
    EXPECT_TRUE(read_fails.failed());
    faults.fail(Call::Opendir, EACCES);
    FileSystem::Listing open_fails = fs.start_files_and_folders(sys(tree, "*.*"));
    EXPECT_FALSE(open_fails.advance());
    EXPECT_TRUE(open_fails.failed());
    FileSystem::Listing again = fs.start_files_and_folders(sys(tree, "sub/*.*"));
    EXPECT_TRUE(again.advance());  // the next listing reads the folder again
    EXPECT_FALSE(again.advance());
    EXPECT_FALSE(again.failed());
}

TEST(FileSystemNames, ListedNamesReachTheirOwnFiles) {
    TempTree tree;
    ASSERT_TRUE(tree.valid());
    // Each file has its own size, so a mix-up shows.
    tree.native_file("caf\xe9", "1");
    tree.file("caf\u00e9", "22");
    tree.native_file("\xff\xfe", "333");
    tree.native_file("back\\slash", "4444");
    tree.file("back/slash", "55555");  // what the "\" would reach if it were a separator
    tree.native_file("\xef\x81\x9c", "666666");
    FileSystem fs;
    std::map<QString, std::optional<qint64>> size_of;
    FileSystem::Listing listing = fs.start_files_and_folders(tree.root() + "\\*.*");
    while (listing.advance()) {
        const QString name = listing.name();
        if (listing.attributes() == FileSystem::kDirectory) {
            continue;  // "back", the folder of "back/slash"
        }
        const QString path = tree.root() + u'\\' + name;
        const auto status = fs.status(path);
        size_of[name] = status ? std::optional(status->size) : std::nullopt;
        FileSystem::Reader reader = fs.open_for_read(path);
        EXPECT_EQ(reader.length(), size_of[name]) << name.toStdString();
        EXPECT_TRUE(fs.attributes(path).has_value());
    }
    const std::map<QString, std::optional<qint64>> expected = {
        {QStringLiteral("caf") + QChar(0xDCE9), 1},
        {QStringLiteral("caf\u00e9"), 2},
        {QString(QChar(0xDCFF)) + QChar(0xDCFE), 3},
        {QStringLiteral("back\uf05cslash"), 4},
        {QString(QChar(0xDCEF)) + QChar(0xDC81) + QChar(0xDC9C), 6},
    };
    EXPECT_EQ(size_of, expected);
    // A pattern with the name's "\" matches only that name.
    FileSystem::Listing matched =
        fs.start_files_and_folders(tree.root() + QStringLiteral("\\back\uf05c*"));
    QStringList matched_files;
    while (matched.advance()) {
        if (matched.attributes() != FileSystem::kDirectory) {
            matched_files << matched.name();
        }
    }
    EXPECT_EQ(matched_files, QStringList{QStringLiteral("back\uf05cslash")});
    // A folder named with "\" is listed as itself.
    ASSERT_EQ(::mkdir(tree.native(QString()).append("/x\\y").constData(), 0755), 0);
    tree.native_file("x\\y/in", "7777777");
    EXPECT_TRUE(fs.folder_exists(tree.root() + QStringLiteral("\\x\uf05cy")));
    const auto inner = fs.status(tree.root() + QStringLiteral("\\x\uf05cy\\in"));
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(inner->size, 7);
}

TEST(FileSystemSizes, SizesAreSixtyFourBit) {
    TempTree tree;
    ASSERT_TRUE(tree.valid());
    constexpr qint64 kSize = qint64(5) << 30;  // 5 GiB, sparse: it takes no room on the disk
    tree.file("big.bin");
    ASSERT_EQ(::truncate(tree.native("big.bin").constData(), kSize), 0);
    FileSystem fs;
    const QString path = tree.root() + QStringLiteral("\\big.bin");
    const auto status = fs.status(path);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->size, kSize);
    EXPECT_EQ(fs.attributes(path), FileSystem::kNormal);
    FileSystem::Listing listing = fs.start_files_and_folders(tree.root() + "\\*.*");
    ASSERT_TRUE(listing.advance());
    EXPECT_EQ(listing.name(), QStringLiteral("big.bin"));
    FileSystem::Reader reader = fs.open_for_read(path);
    ASSERT_TRUE(reader.is_open());
    EXPECT_EQ(reader.length(), kSize);
    std::vector<char> block(1 << 16, 'x');
    EXPECT_EQ(reader.read(block.data(), qint64(block.size())), qint64(block.size()));
    EXPECT_EQ(std::count(block.begin(), block.end(), '\0'), qint64(block.size()));
}

TEST(FileSystemPaths, APathLongerThanThePlatformAllowsFailsQuietly) {
    TempTree tree;
    ASSERT_TRUE(tree.valid());
    QString path = tree.root();
    while (path.size() <= PATH_MAX) {
        path += QStringLiteral("\\") + QString(200, u'd');
    }
    FileSystem fs;
    EXPECT_FALSE(fs.file_exists(path));
    EXPECT_FALSE(fs.folder_exists(path));
    EXPECT_FALSE(fs.attributes(path).has_value());
    EXPECT_FALSE(fs.open_for_read(path).is_open());
    EXPECT_FALSE(fs.status(path).has_value());
    EXPECT_FALSE(fs.start_files_and_folders(path + QStringLiteral("\\*.*")).advance());
    FileSystem::FolderCache folder;
    EXPECT_FALSE(fs.status(path, folder).has_value());
    EXPECT_FALSE(fs.open_for_read(path, folder).is_open());
}

// A folder whose path fits, holding a file whose whole path does not: the file cannot be reached
// by its path, so it is not reached through the held folder either.
TEST(FileSystemPaths, AFileBeyondThePathLimitIsNotReachedThroughItsFolder) {
    TempTree tree;
    ASSERT_TRUE(tree.valid());
    QString folder = tree.root();
    while (folder.size() < PATH_MAX - 300) {
        folder += QStringLiteral("/") + QString(200, u'd');
        ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0755), 0);
    }
    const QByteArray native_folder = QFile::encodeName(folder);
    const int dir = ::open(native_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    // Both names fit in a folder; only the short one's path fits the limit.
    const qsizetype room = PATH_MAX - 1 - native_folder.size() - 1;  // bytes left for a name
    ASSERT_GT(room, 2);
    ASSERT_LT(room + 2, 255);
    const QByteArray fits(room, 'f');
    const QByteArray beyond(room + 1, 'b');
    for (const QByteArray& name : {fits, beyond}) {
        const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "xyz", 3), 3);
        ::close(fd);
    }
    ::close(dir);
    FileSystem fs;
    const QString base = folder + u'\\';
    FileSystem::FolderCache held;
    EXPECT_EQ(told(fs, base + QString::fromLatin1(fits), &held),
              QStringLiteral("file of 3, open at 3"));
    EXPECT_EQ(told(fs, base + QString::fromLatin1(fits), nullptr),
              QStringLiteral("file of 3, open at 3"));
    EXPECT_EQ(told(fs, base + QString::fromLatin1(beyond), &held), QStringLiteral("nothing"));
    EXPECT_EQ(told(fs, base + QString::fromLatin1(beyond), nullptr), QStringLiteral("nothing"));
}

}  // namespace
}  // namespace quorlin
