#include "platform/file_system.h"

#include "support/temp_tree.h"

#include <QFile>

#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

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
    std::vector<std::pair<QString, int>> list(const QString& folder_and_pattern, int set) {
        std::vector<std::pair<QString, int>> out;
        FileSystem::Listing listing = fs.start_listing(folder_and_pattern, set);
        while (auto entry = listing.next()) {
            out.emplace_back(entry->name, entry->attributes);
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
        EXPECT_EQ(fs.file_size(path), row.size);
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

TEST_F(FileSystemTest, ListingsSelectByAttributeSetInTheSystemsOrder) {
    const std::set<QString> files = {"plain.txt", "empty", "noext", "readonly.txt", "link_file"};
    const std::set<QString> folders = {"sub", ".", ".."};

    // The listing's own order is the directory's order, with the entries the set leaves out
    // skipped.
    const auto plain = list(sys(tree, "*.*"), FileSystem::kNormal);
    QStringList plain_names;
    for (const auto& [name, bits] : plain) {
        EXPECT_EQ(bits, FileSystem::kNormal) << name.toStdString();
        plain_names << name;
    }
    QStringList plain_expected;
    for (const QString& name : tree.listing_order("")) {
        if (files.count(name)) {
            plain_expected << name;
        }
    }
    EXPECT_EQ(plain_names, plain_expected);

    const auto all = list(sys(tree, "*.*"), FileSystem::kDirectory);
    QStringList all_names;
    for (const auto& [name, bits] : all) {
        EXPECT_EQ(bits, folders.count(name) ? FileSystem::kDirectory : FileSystem::kNormal)
            << name.toStdString();
        if (name != QLatin1String(".") && name != QLatin1String("..")) {
            all_names << name;
        }
    }
    QStringList all_expected;
    for (const QString& name : tree.listing_order("")) {
        if (files.count(name) || folders.count(name)) {
            all_expected << name;
        }
    }
    EXPECT_EQ(all_names, all_expected);
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const auto& e) { return e.first == QLatin1String("."); }),
              1);
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const auto& e) { return e.first == QLatin1String(".."); }),
              1);
}

// The scan's single listing gives, in one pass and in the directory's order, exactly what the
// file listing and the folder listing give together, less "." and "..".
TEST_F(FileSystemTest, OneListingGivesTheFilesAndTheFoldersOfBothListings) {
    auto one_pass = [&](const QString& pattern) {
        std::vector<std::pair<QString, int>> out;
        FileSystem::Listing listing = fs.start_files_and_folders(sys(tree, pattern));
        while (auto entry = listing.next()) {
            out.emplace_back(entry->name, entry->attributes);
        }
        return out;
    };
    auto both = [&](const QString& pattern) {
        std::vector<std::pair<QString, int>> out;
        for (const auto& entry : list(sys(tree, "*.*"), FileSystem::kDirectory)) {
            const bool folder = entry.second == FileSystem::kDirectory;
            if (folder ? entry.first != QLatin1String(".") && entry.first != QLatin1String("..")
                       : fnmatch(pattern.toUtf8().constData(), entry.first.toUtf8().constData(),
                                 0) == 0) {
                out.push_back(entry);
            }
        }
        return out;
    };
    const auto every = one_pass("*.*");
    EXPECT_EQ(every, both("*"));
    EXPECT_EQ(every.size(), 6u);  // five files and "sub"
    EXPECT_EQ(one_pass("*.txt"), both("*.txt"));
    // A pattern that matches no file, or names nothing at all, still lists every folder.
    const std::vector<std::pair<QString, int>> sub_only = {{"sub", FileSystem::kDirectory}};
    EXPECT_EQ(one_pass("nothing*"), sub_only);
    EXPECT_EQ(one_pass(QString(QChar(0xD800))), sub_only);
    EXPECT_TRUE(one_pass("missing/*.*").empty());
}

TEST_F(FileSystemTest, PatternsMatchNames) {
    auto names = [&](const QString& pattern) {
        std::set<QString> out;
        for (const auto& entry : list(sys(tree, pattern), FileSystem::kNormal)) {
            out.insert(entry.first);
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
    EXPECT_TRUE(list(sys(tree, "missing/*.*"), FileSystem::kDirectory).empty());
    EXPECT_TRUE(list(sys(tree, "plain.txt/*.*"), FileSystem::kDirectory).empty());
    EXPECT_TRUE(list(sys(tree, "link_dir/../missing/*.*"), FileSystem::kNormal).empty());

    // Two listings in progress at once do not disturb each other.
    FileSystem::Listing outer = fs.start_listing(sys(tree, "*.*"), FileSystem::kNormal);
    FileSystem::Listing inner = fs.start_listing(sys(tree, "sub/*.*"), FileSystem::kNormal);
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
    EXPECT_EQ(outer_names.size(), 5u);
    EXPECT_EQ(inner_names, std::set<QString>{"inner.txt"});
    EXPECT_FALSE(outer.advance());  // an ended listing stays ended
}

TEST_F(FileSystemTest, DeleteIsNotForced) {
    EXPECT_TRUE(fs.delete_file(sys(tree, "plain.txt")));
    EXPECT_FALSE(QFile::exists(tree.path("plain.txt")));
    EXPECT_FALSE(fs.delete_file(sys(tree, "plain.txt")));  // already gone

    // A file without any write bit is read-only and stays, also for root.
    EXPECT_FALSE(fs.delete_file(sys(tree, "readonly.txt")));
    EXPECT_TRUE(QFile::exists(tree.path("readonly.txt")));

    EXPECT_FALSE(fs.delete_file(sys(tree, "sub")));
    EXPECT_TRUE(fs.folder_exists(sys(tree, "sub")));
    EXPECT_FALSE(fs.delete_file(sys(tree, "fifo")));
    EXPECT_EQ(::access(tree.native("fifo").constData(), F_OK), 0);
    EXPECT_FALSE(fs.delete_file(QString()));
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

TEST_F(FileSystemTest, CreateAndWriteGivesExactlyTheBytes) {
    const QByteArray bytes("line one\r\nline two\r\n\0tail", 25);
    ASSERT_TRUE(fs.create_and_write(sys(tree, "out.txt"), bytes));
    QFile out(tree.path("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes);
    out.close();

    // An existing, longer file is replaced from its first byte.
    ASSERT_TRUE(fs.create_and_write(sys(tree, "out.txt"), "short"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "short");
    out.close();

    ASSERT_TRUE(fs.create_and_write(sys(tree, "none"), QByteArray()));
    EXPECT_EQ(fs.file_size(sys(tree, "none")), 0);

    EXPECT_FALSE(fs.create_and_write(sys(tree, "sub"), "x"));
    EXPECT_FALSE(fs.create_and_write(sys(tree, "missing/out.txt"), "x"));
    EXPECT_FALSE(fs.create_and_write(sys(tree, "fifo"), "x"));  // no reader: must not wait
    EXPECT_FALSE(fs.create_and_write(QString(), "x"));
}

// Native names that a plain decoding would not keep apart: bytes that are not UTF-8 map to lone
// surrogates and back.
TEST(FileSystemNames, EveryNativeNameMapsBothWaysExactly) {
    const std::pair<QByteArray, QString> rows[] = {
        {"abc", QStringLiteral("abc")},
        {"caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"\xe4\xb8\xad", QStringLiteral("\u4e2d")},
        {"\xf0\x9f\x98\x80", QString::fromUcs4(U"\U0001F600", 1)},
        {"caf\xe9", QStringLiteral("caf") + QChar(0xDCE9)},                        // Latin-1
        {"\xc0\xaf", QString(QChar(0xDCC0)) + QChar(0xDCAF)},                      // overlong "/"
        {"\xed\xa0\x80", QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80)},  // surrogate
        {"\xf4\x90\x80\x80",
         QString(QChar(0xDCF4)) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80)},  // > U+10FFFF
        {"\xe2\x82", QString(QChar(0xDCE2)) + QChar(0xDC82)},                      // cut short
        {"\xff"
         "a\xc3\xa9",
         QString(QChar(0xDCFF)) + QStringLiteral("a\u00e9")},
        {"a\\b", QStringLiteral("a\uf05cb")},  // a "\" of the name
        {"\\", QStringLiteral("\uf05c")},
        // The name's own U+F05C is kept apart from a "\" of the name.
        {"\xef\x81\x9c", QString(QChar(0xDCEF)) + QChar(0xDC81) + QChar(0xDC9C)},
    };
    for (const auto& [native, decoded] : rows) {
        SCOPED_TRACE(native.toHex().toStdString());
        const QString name =
            FileSystem::from_native(native.constData(), static_cast<std::size_t>(native.size()));
        EXPECT_EQ(name, decoded);
        EXPECT_EQ(FileSystem::to_native(QStringLiteral("/d/") + name), "/d/" + native);
    }
    // The program's "\" is a separator.
    EXPECT_EQ(FileSystem::to_native(QStringLiteral("\\d\\a\uf05cb\\c")), "/d/a\\b/c");
    // Text that names no native file.
    EXPECT_TRUE(FileSystem::to_native(QStringLiteral("a") + QChar(0) + u'b').isEmpty());
    EXPECT_TRUE(FileSystem::to_native(QStringLiteral("a") + QChar(0xD800)).isEmpty());
    EXPECT_TRUE(FileSystem::to_native(QStringLiteral("a") + QChar(0xDC41)).isEmpty());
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
    FileSystem::Listing listing = fs.start_listing(tree.root() + "\\*.*", FileSystem::kNormal);
    while (listing.advance()) {
        const QString name = listing.name();
        const QString path = tree.root() + u'\\' + name;
        size_of[name] = fs.file_size(path);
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
        fs.start_listing(tree.root() + QStringLiteral("\\back\uf05c*"), FileSystem::kNormal);
    ASSERT_TRUE(matched.advance());
    EXPECT_EQ(matched.name(), QStringLiteral("back\uf05cslash"));
    EXPECT_FALSE(matched.advance());
    // A folder named with "\" is listed as itself.
    ASSERT_EQ(::mkdir(tree.native(QString()).append("/x\\y").constData(), 0755), 0);
    tree.native_file("x\\y/in", "7777777");
    EXPECT_TRUE(fs.folder_exists(tree.root() + QStringLiteral("\\x\uf05cy")));
    EXPECT_EQ(fs.file_size(tree.root() + QStringLiteral("\\x\uf05cy\\in")), 7);
}

TEST(FileSystemSizes, SizesAreSixtyFourBit) {
    TempTree tree;
    ASSERT_TRUE(tree.valid());
    constexpr qint64 kSize = qint64(5) << 30;  // 5 GiB, sparse: it takes no room on the disk
    tree.file("big.bin");
    ASSERT_EQ(::truncate(tree.native("big.bin").constData(), kSize), 0);
    FileSystem fs;
    const QString path = tree.root() + QStringLiteral("\\big.bin");
    EXPECT_EQ(fs.file_size(path), kSize);
    EXPECT_EQ(fs.attributes(path), FileSystem::kNormal);
    FileSystem::Listing listing = fs.start_listing(tree.root() + "\\*.*", FileSystem::kNormal);
    auto entry = listing.next();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, QStringLiteral("big.bin"));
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
    EXPECT_FALSE(fs.create_and_write(path, "x"));
    EXPECT_FALSE(
        fs.start_listing(path + QStringLiteral("\\*.*"), FileSystem::kDirectory).advance());
}

}  // namespace
}  // namespace quorlin
