#include "recent/recent_folders.h"

#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

// A store in an INI file of a temporary folder. What it holds is always read back from the file
// with a settings object of its own, so a test sees what reached the disk.
class RecentFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString ini() const { return dir.filePath(QStringLiteral("quorlin.ini")); }

    // A settings object on a copy of the file under a name of its own: QSettings keeps what it
    // read of a file, and a file replaced within the same instant may look unchanged to it.
    QString fresh_copy() const {
        QString copy = dir.filePath(QStringLiteral("read-%1.ini").arg(++copies_));
        QFile::copy(ini(), copy);
        return copy;
    }

    // The value on disk, std::nullopt for a key that is missing.
    std::optional<QString> stored(const QString& section, const QString& key) const {
        QSettings file(fresh_copy(), QSettings::IniFormat);
        const QString full = section + u'/' + key;
        if (!file.contains(full)) {
            return std::nullopt;
        }
        return file.value(full).toString();
    }

    // The keys on disk of a section, with their values.
    std::map<QString, QString> section(const QString& name) const {
        QSettings file(fresh_copy(), QSettings::IniFormat);
        file.beginGroup(name);
        std::map<QString, QString> out;
        for (const QString& key : file.childKeys()) {
            out[key] = file.value(key).toString();
        }
        return out;
    }

    // Writes a store by hand, as a user editing the file would.
    void hand_edit(const QByteArray& text) {
        QFile file(ini());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QByteArray file_bytes() const {
        QFile file(ini());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    mutable int copies_ = 0;
};

using Section = std::map<QString, QString>;

TEST_F(RecentFoldersTest, AFreshStoreTakesEachSidesRootInSlotOne) {
    RecentFolders recent(ini());
    EXPECT_TRUE(recent.load_recent(QStringLiteral("left")).isEmpty());
    EXPECT_TRUE(recent.record_recent(QStringLiteral("left"), QStringLiteral("D:\\a")));
    EXPECT_TRUE(recent.record_recent(QStringLiteral("right"), QStringLiteral("D:\\b")));
    EXPECT_EQ(section(QStringLiteral("left")), (Section{{"dir1", "D:\\a"}}));
    EXPECT_EQ(section(QStringLiteral("right")), (Section{{"dir1", "D:\\b"}}));
    EXPECT_EQ(stored(QStringLiteral("left"), QStringLiteral("index")), std::nullopt);
    EXPECT_EQ(recent.load_recent(QStringLiteral("left")), QStringList{"D:\\a"});
    EXPECT_EQ(recent.load_recent(QStringLiteral("right")), QStringList{"D:\\b"});
}

TEST_F(RecentFoldersTest, AFolderAlreadyHeldIsNotWrittenAgain) {
    {
        RecentFolders recent(ini());
        recent.record_recent(QStringLiteral("left"), QStringLiteral("/data/a"));
        recent.record_recent(QStringLiteral("left"), QStringLiteral("/data/b"));
    }
    const QByteArray before = file_bytes();
    RecentFolders recent(ini());
    EXPECT_TRUE(recent.record_recent(QStringLiteral("left"), QStringLiteral("/data/b")));
    EXPECT_TRUE(recent.record_recent(QStringLiteral("left"), QStringLiteral("/data/a")));
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(recent.load_recent(QStringLiteral("left")), (QStringList{"/data/a", "/data/b"}));
}

TEST_F(RecentFoldersTest, FoldersDifferingOnlyInCaseTakeTwoSlots) {
    RecentFolders recent(ini());
    recent.record_recent(QStringLiteral("left"), QStringLiteral("/data/Photos"));
    recent.record_recent(QStringLiteral("left"), QStringLiteral("/data/photos"));
    EXPECT_EQ(recent.load_recent(QStringLiteral("left")),
              (QStringList{"/data/Photos", "/data/photos"}));
}

TEST_F(RecentFoldersTest, OnceFullTheOldestSlotGoesFirstInTurn) {
    RecentFolders recent(ini());
    const QString left = QStringLiteral("left");
    for (int i = 1; i <= 5; ++i) {
        recent.record_recent(left, QStringLiteral("/f%1").arg(i));
    }
    EXPECT_EQ(stored(left, QStringLiteral("index")), std::nullopt);
    // Each further new folder: the slot it replaces and the "index" left behind.
    const std::pair<int, QString> steps[] = {{1, "2"}, {2, "3"}, {3, "4"},
                                             {4, "5"}, {5, "1"}, {1, "2"}};
    int n = 5;
    for (const auto& [slot, index] : steps) {
        const QString folder = QStringLiteral("/f%1").arg(++n);
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(recent.record_recent(left, folder));
        EXPECT_EQ(stored(left, QStringLiteral("dir%1").arg(slot)), folder);
        EXPECT_EQ(stored(left, QStringLiteral("index")), index);
    }
    EXPECT_EQ(recent.load_recent(left), (QStringList{"/f11", "/f7", "/f8", "/f9", "/f10"}));
    // The other side is untouched.
    EXPECT_TRUE(section(QStringLiteral("right")).empty());
}

TEST_F(RecentFoldersTest, AGapInAHandEditedStore) {
    hand_edit("[left]\ndir1=/x\ndir3=/y\n");
    RecentFolders recent(ini());
    // Only slots 1 and 3 hold folders: the list shows those two, in slot order.
    EXPECT_EQ(recent.load_recent(QStringLiteral("left")), (QStringList{"/x", "/y"}));
    // A folder held only after the free slot is not found: it goes into the free slot too.
    recent.record_recent(QStringLiteral("left"), QStringLiteral("/y"));
    EXPECT_EQ(section(QStringLiteral("left")),
              (Section{{"dir1", "/x"}, {"dir2", "/y"}, {"dir3", "/y"}}));
    // A new folder takes the next free slot.
    recent.record_recent(QStringLiteral("left"), QStringLiteral("/z"));
    EXPECT_EQ(stored(QStringLiteral("left"), QStringLiteral("dir4")), QStringLiteral("/z"));
}

TEST_F(RecentFoldersTest, AHandEditedIndexIsUsedAsItStands) {
    struct Row {
        QByteArray index;  // as written in the file
        QString key;       // where the new folder goes
        QString next;      // the "index" afterwards
    };
    const Row rows[] = {
        {"abc", "dirabc", "1"},  // no number: read as 0
        {"3", "dir3", "4"},
        {"3x", "dir3x", "4"},  // the number it starts with
        {"7", "dir7", "1"},    // past 5: back to 1
        {"99999999999999999999", "dir99999999999999999999", "1"},
        {"-2", "dir-2", "-1"},
        {"a=b c", "dira=b c", "1"},  // a key's name that only an escape can write
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index.constData());
        hand_edit("[left]\ndir1=/1\ndir2=/2\ndir3=/3\ndir4=/4\ndir5=/5\nindex=" + row.index + "\n");
        RecentFolders recent(ini());
        EXPECT_TRUE(recent.record_recent(QStringLiteral("left"), QStringLiteral("/new")));
        EXPECT_EQ(stored(QStringLiteral("left"), row.key), QStringLiteral("/new"));
        EXPECT_EQ(stored(QStringLiteral("left"), QStringLiteral("index")), row.next);
        if (row.key != QLatin1String("dir3")) {
            // A key outside dir1 to dir5 is never shown.
            EXPECT_EQ(recent.load_recent(QStringLiteral("left")),
                      (QStringList{"/1", "/2", "/3", "/4", "/5"}));
        }
    }
}

TEST_F(RecentFoldersTest, FolderNamesComeBackExactly) {
    const QStringList folders = {
        QStringLiteral("/data/a,b"),
        QStringLiteral("@home"),
        QStringLiteral(" leading"),
        QStringLiteral("trailing "),
        QStringLiteral("/q\"uote"),
        QStringLiteral("/semi;colon"),
        QStringLiteral("/eq=ual"),
        QStringLiteral("C:\\Users\\me"),
        QStringLiteral("/caf\u00e9/\u4e2d"),
        QStringLiteral("/#hash"),
        QStringLiteral("/[section]"),
        QStringLiteral("/100%25"),
        // A byte of a name that is not UTF-8 (held as a lone surrogate), a TAB, an escape's
        // code followed by a hex digit.
        QStringLiteral("/bad") + QChar(0xDC80) + QStringLiteral("x"),
        QStringLiteral("/tab\there"),
        QStringLiteral("/\u0001a"),
    };
    for (qsizetype start = 0; start < folders.size(); start += 5) {
        const QStringList batch = folders.mid(start, 5);
        QFile::remove(ini());
        {
            RecentFolders recent(ini());
            for (const QString& folder : batch) {
                recent.record_recent(QStringLiteral("right"), folder);
            }
        }
        RecentFolders reread(ini());
        EXPECT_EQ(reread.load_recent(QStringLiteral("right")), batch);
        // Found again: nothing more is written.
        for (const QString& folder : batch) {
            reread.record_recent(QStringLiteral("right"), folder);
        }
        EXPECT_EQ(stored(QStringLiteral("right"), QStringLiteral("index")), std::nullopt);
    }
}

TEST_F(RecentFoldersTest, AHandWrittenCommaIsPartOfTheFolder) {
    hand_edit("[left]\ndir1=/data/a,b\n");
    RecentFolders recent(ini());
    EXPECT_EQ(recent.load_recent(QStringLiteral("left")), QStringList{"/data/a,b"});
    recent.record_recent(QStringLiteral("left"), QStringLiteral("/data/a,b"));
    EXPECT_EQ(stored(QStringLiteral("left"), QStringLiteral("dir2")), std::nullopt);
}

TEST_F(RecentFoldersTest, AStoreThatCannotBeWrittenStopsNothing) {
    // The store's folder would be where a plain file is: it cannot be made, even by root.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile(blocker).open(QIODevice::WriteOnly);
    const QString unwritable = blocker + QStringLiteral("/quorlin.ini");

    RecentFolders recent(unwritable);
    EXPECT_FALSE(recent.record_recent(QStringLiteral("left"), QStringLiteral("/a")));
    EXPECT_FALSE(recent.record_recent(QStringLiteral("right"), QStringLiteral("/b")));
    // The folders of this session are still offered...
    EXPECT_EQ(recent.load_recent(QStringLiteral("left")), QStringList{"/a"});
    EXPECT_EQ(recent.load_recent(QStringLiteral("right")), QStringList{"/b"});
    // ... but nothing reached the disk.
    EXPECT_FALSE(QFile::exists(unwritable));

    // Once the store can be written again, the next record brings them all in.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkdir(blocker));
    recent.record_recent(QStringLiteral("left"), QStringLiteral("/c"));
    QFile file(unwritable);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[left]\ndir1=/a\ndir2=/c\n\n[right]\ndir1=/b\n");
}

// The user's own lines stay byte for byte: comments, blank lines, the tools section with its
// quotes and backslashes, keys the program does not know, the file's line breaks. Only the lines
// of dir1 to dir5 and index are written, each in its place.
TEST_F(RecentFoldersTest, WritingKeepsEveryLineTheProgramDoesNotOwn) {
    struct Row {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    const Row rows[] = {
        {"comments, tools and a key of the user's own",
         "; my settings\n[tools]\ndiff=meld --label \"a b\" --x\\ y   ; kept\n\n"
         "[left]\n# slots\ndir1=/x\ncolour = blue\n",
         "; my settings\n[tools]\ndiff=meld --label \"a b\" --x\\ y   ; kept\n\n"
         "[left]\n# slots\ndir1=/x\ncolour = blue\ndir2=/y\n\n[right]\ndir1=/r\n"},
        {"line breaks of CR LF, no final one", "[right]\r\n;none yet\r\n\r\n[left]\r\ndir1=/x",
         "[right]\r\ndir1=/r\r\n;none yet\r\n\r\n[left]\r\ndir1=/x\r\ndir2=/y\r\n"},
        {"a free slot written in place, where it stands last",
         "[left]\n dir2 = /old ;note\ndir1=/x\n[left]\ndir2=\n",
         "[left]\n dir2 = /old ;note\ndir1=/x\n[left]\ndir2=/y\n\n[right]\ndir1=/r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hand_edit(row.before);
        RecentFolders recent(ini());
        EXPECT_TRUE(recent.record_recent(QStringLiteral("left"), QStringLiteral("/x")));
        EXPECT_TRUE(recent.record_recent(QStringLiteral("left"), QStringLiteral("/y")));
        EXPECT_TRUE(recent.record_recent(QStringLiteral("right"), QStringLiteral("/r")));
        EXPECT_EQ(file_bytes(), row.after);
    }
    // Once full, the slot that is replaced and "index" are the only lines that change.
    hand_edit("[left] ; mine\ndir1=/1\ndir2=/2\n; between\ndir3=/3\ndir4=/4\ndir5=/5\n[tools]\n");
    RecentFolders recent(ini());
    EXPECT_TRUE(recent.record_recent(QStringLiteral("left"), QStringLiteral("/6")));
    EXPECT_EQ(file_bytes(),
              "[left] ; mine\ndir1=/6\ndir2=/2\n; between\ndir3=/3\ndir4=/4\ndir5=/5\nindex=2\n"
              "[tools]\n");
}

// Where the store's file should be, something that is no regular file (a pipe, a device, a
// folder, or a link to one) is neither opened nor replaced: the store starts empty, the session's
// folders are still offered, and nothing is written.
TEST_F(RecentFoldersTest, AStoreThatIsNoFileIsLeftAlone) {
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    const QByteArray device = QFile::encodeName(dir.filePath(QStringLiteral("device")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_EQ(::mknod(device.constData(), S_IFCHR | 0666, ::makedev(1, 3)), 0)
        << "the suite runs as root";
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QByteArray store = QFile::encodeName(ini());
    struct Row {
        const char* name;
        QByteArray node;  // what the store's name is, or links to
        bool link;
    };
    const Row rows[] = {
        {"a pipe", fifo, false},
        {"a link to a pipe", fifo, true},
        {"a link to a device", device, true},
        {"a link to a folder", QFile::encodeName(dir.filePath(QStringLiteral("folder"))), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(store.constData());
        if (row.link) {
            ASSERT_EQ(::symlink(row.node.constData(), store.constData()), 0);
        } else {
            ASSERT_EQ(::rename(row.node.constData(), store.constData()), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(store.constData(), &before), 0);
        // In a child, so that a store that waits for a writer to its pipe ends the case.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            RecentFolders recent(ini());
            const bool written = recent.record_recent(QStringLiteral("left"), QStringLiteral("/a"));
            const bool offered = recent.load_recent(QStringLiteral("left")) == QStringList{"/a"};
            ::_exit(!written && offered ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "the store waited for the pipe" : "a folder was lost");
        struct stat after {};
        ASSERT_EQ(::stat(store.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        if (!row.link) {
            ASSERT_EQ(::rename(store.constData(), row.node.constData()), 0);
        }
    }
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"device", "fifo", "folder", "quorlin.ini"}));
}

TEST_F(RecentFoldersTest, TheUsersOwnStoreIsQuorlinIniInTheConfigurationFolder) {
    // The test main points the configuration folder at a folder of this run.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    RecentFolders recent;
    EXPECT_EQ(recent.file_name(), config + QStringLiteral("/quorlin/quorlin.ini"));
    recent.record_recent(QStringLiteral("left"), QStringLiteral("/home/me"));
    QSettings file(config + QStringLiteral("/quorlin/quorlin.ini"), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("left/dir1")).toString(), QStringLiteral("/home/me"));
}

}  // namespace
}  // namespace quorlin
