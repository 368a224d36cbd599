/*
 * Runs the copy and trash actions on real files in a temporary tree, where a is the left root, b
 * the right root and home/Trash the trash. The usual course is to note both sides with seen(),
 * bring in some trouble, act, and compare snapshot() values from before and after, so that a
 * refused action is shown to have changed nothing. Trouble comes from system calls made to fail,
 * from progress hooks that meddle during a copy, or from changes made between the two halves of a
 * PendingCopy. The order matters: what seen() returns must be taken before the change that the
 * action is to notice.
 */
#include "actions/file_actions.h"

#include "engine/entry_times.h"
#include "platform/file_system.h"
#include "support/qt_printers.h"
#include "support/scoped_env.h"
#include "support/system_call_faults.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::SystemCallFaults;
using Call = SystemCallFaults::Call;

// Mostly used as native(path).constData() inside a single call: the temporary array lives until
// that call's full expression ends, so the pointer must not be kept beyond it.
QByteArray native(const QString& path) {
    return FileSystem::to_native(path);
}

// What a file is: its bytes, its inode and its mode, which a failed action must leave alone.
struct Snapshot {
    QByteArray bytes;
    // Tells the same file from another with equal bytes: a new file renamed over the old one
    // brings its own inode.
    ino_t inode = 0;
    mode_t mode = 0;
    bool exists = false;
    // Compares all four fields. Times are not among them, so a change of time alone goes unnoticed
    // here.
    bool operator==(const Snapshot&) const = default;
};

// Uses lstat, so a symbolic link is recorded as the link and not as what it points to. A path that
// cannot be examined gives the default value, which makes two missing files compare equal.
Snapshot snapshot(const QString& path) {
    Snapshot s;
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) {
        return s;
    }
    s.exists = true;
    s.inode = st.st_ino;
    s.mode = st.st_mode;
    // Only regular files are opened: opening a fifo for reading would block until a writer came.
    if (S_ISREG(st.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            s.bytes = f.readAll();
        }
    }
    return s;
}

// Size and modified time as a comparison run would have noted them. Unlike snapshot() it follows
// links, and a missing file gives the default SeenFile, which stands for no file on that side. The
// time is in nanoseconds since the epoch, so 1000 seconds becomes 1000000000000.
SeenFile seen(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) {
        return {};
    }
    return {true, st.st_size,
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Sets the access and the modified time to the same whole second. A failed ASSERT returns from
// this helper only; the calling test records the failure and runs on.
void set_time(const QString& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, native(path).constData(), times, 0), 0);
}

class FileActions : public ::testing::Test {
protected:
    FileActions() : trash(native(tree.path(QStringLiteral("home/Trash")))) {
        tree.folder(QStringLiteral("a"));
        tree.folder(QStringLiteral("b"));
    }
    QString left_root() const { return tree.path(QStringLiteral("a")); }
    QString right_root() const { return tree.path(QStringLiteral("b")); }
    QString at(const char* relative) const { return tree.path(QString::fromLatin1(relative)); }

    // Copies relative from the left to the right, as the run saw both sides.
    FileResult copy(const QString& relative, const ActionHooks& hooks = {}) {
        // The relative path brings its own leading backslash, so it is joined to the root as it
        // stands. Both sides are noted right here, which leaves a test no room for a change in
        // between; tests that need an outdated view call copy_file themselves.
        return copy_file(left_root(), right_root(), relative, seen(left_root() + relative),
                         seen(right_root() + relative), trash, hooks);
    }
    QStringList in_trash(const char* folder) const {
        // A folder that does not exist lists as empty, so an isEmpty check holds whether the trash
        // was never made or was made and left empty. System adds fifos and broken links. QDir
        // sorts by name, so x.txt comes before x.txt.2.
        return QDir(tree.path(QStringLiteral("home/Trash/") + QLatin1String(folder)))
            .entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // Names in a folder other than the ones given: what an action left behind.
    QStringList names_in(const char* folder) const {
        // Takes in folders, hidden names, fifos and broken links, so that a test can state the
        // whole content of a folder and a leftover temporary file would show.
        return QDir(at(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Must stay declared before trash: members are constructed in this order, and trash is built
    // from a path of the tree.
    testing::TempTree tree;
    Trash trash;
};

TEST_F(FileActions, NewFileGetsItsFoldersBytesModeAndTime) {
    tree.file(QStringLiteral("a/docs/deep/x.txt"), "hello");
    ::chmod(native(at("a/docs/deep/x.txt")).constData(), 0640);
    // Set after the file is written, since writing would move the time to the present.
    set_time(at("a/docs/deep/x.txt"), 1234567);
    const FileResult result = copy(QStringLiteral("\\docs\\deep\\x.txt"));
    EXPECT_EQ(result.outcome, FileOutcome::Done);
    EXPECT_FALSE(result.replaced);
    const Snapshot copied = snapshot(at("b/docs/deep/x.txt"));
    EXPECT_EQ(copied.bytes, "hello");
    // The mask drops the file type bits of st_mode and keeps the permissions with the set-id and
    // sticky bits.
    EXPECT_EQ(copied.mode & 07777, 0640u);
    EXPECT_EQ(seen(at("b/docs/deep/x.txt")).modified, seen(at("a/docs/deep/x.txt")).modified);
    // The list is exact, so a temporary name left beside the copy would fail here.
    EXPECT_EQ(names_in("b/docs/deep"), QStringList{QStringLiteral("x.txt")});
    EXPECT_TRUE(in_trash("files").isEmpty());
}

TEST_F(FileActions, ReplacedFileIsFoundInTheTrashWithItsRecord) {
    tree.file(QStringLiteral("a/d/x.txt"), "new version");
    tree.file(QStringLiteral("b/d/x.txt"), "old");
    const Snapshot old = snapshot(at("b/d/x.txt"));
    const FileResult result = copy(QStringLiteral("\\d\\x.txt"));
    EXPECT_EQ(result.outcome, FileOutcome::Done);
    EXPECT_TRUE(result.replaced);
    EXPECT_EQ(snapshot(at("b/d/x.txt")).bytes, "new version");
    // The same inode shows that the old file itself was moved into the trash and not rewritten
    // there.
    EXPECT_EQ(snapshot(tree.path(QStringLiteral("home/Trash/files/x.txt"))).inode, old.inode);
    QFile info(tree.path(QStringLiteral("home/Trash/info/x.txt.trashinfo")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray record = info.readAll();
    // Only the start is compared, because the date that follows depends on when the test runs.
    EXPECT_TRUE(
        record.startsWith("[Trash Info]\nPath=" + native(at("b/d/x.txt")) + "\nDeletionDate="))
        << record.constData();
    EXPECT_EQ(names_in("b/d"), QStringList{QStringLiteral("x.txt")});

    // A second replacement of the same name keeps both old versions.
    tree.file(QStringLiteral("a/d/x.txt"), "newest");
    EXPECT_EQ(copy(QStringLiteral("\\d\\x.txt")).outcome, FileOutcome::Done);
    // The first old version already holds the name x.txt, so the second one, with the bytes "new
    // version", goes in as x.txt.2.
    EXPECT_EQ(in_trash("files"), QStringList({QStringLiteral("x.txt"), QStringLiteral("x.txt.2")}));
    EXPECT_EQ(snapshot(tree.path(QStringLiteral("home/Trash/files/x.txt.2"))).bytes, "new version");
}

// Every call the copy makes, failed in turn at each of its uses: the copy either is done whole
// or leaves the target exactly as it was, with nothing of its own behind and nothing in the trash.
TEST_F(FileActions, AnyFailedCallLeavesTheTargetAsItWas) {
    struct Row {
        Call call;
        int error;
    };
    const Row rows[] = {
        {Call::Open, EACCES},        {Call::Read, EIO},     {Call::Write, ENOSPC},
        {Call::CopyRange, ENOSPC},   {Call::Sync, EIO},     {Call::Chmod, EPERM},
        {Call::Utimes, EPERM},       {Call::Link, EACCES},  {Call::Rename, EIO},
        {Call::Stat, EIO},           {Call::Mkdir, EACCES}, {Call::Close, EIO},
        {Call::OpenBeneath, ENOENT},
    };
    // Three full MiB and a rest of 17 bytes, so that under the limit of 1 MiB set below the copy
    // needs several writes and ends with a short one.
    const QByteArray source(3 * 1024 * 1024 + 17, 's');
    for (const bool replace : {false, true}) {
        for (const Row& row : rows) {
            // k is the number of uses let through before the one that fails. For a call used three
            // times, k = 0, 1 and 2 fail one use each, and k = 3 meets no failure and ends the
            // loop. A call not used at all gets a single undisturbed run at k = 0.
            for (int k = 0;; ++k) {
                SCOPED_TRACE(::testing::Message() << "replace " << replace << " call "
                                                  << static_cast<int>(row.call) << " use " << k);
                // A fresh tree and trash for each attempt, in place of the fixture's, so that
                // nothing left by one failure can hide or cause another.
                testing::TempTree t;
                Trash home(native(t.path(QStringLiteral("home/Trash"))));
                t.file(QStringLiteral("a/n/x"), source);
                t.folder(QStringLiteral("b"));
                if (replace) {
                    // The mode 0604 set next is an unusual one, so a target made anew with
                    // ordinary permissions would differ from the snapshot.
                    t.file(QStringLiteral("b/n/x"), "old bytes");
                    ::chmod(native(t.path(QStringLiteral("b/n/x"))).constData(), 0604);
                }
                const QString target = t.path(QStringLiteral("b/n/x"));
                const Snapshot before = snapshot(target);
                const SeenFile source_seen = seen(t.path(QStringLiteral("a/n/x")));
                const SeenFile target_seen = seen(target);
                FileResult result;
                int uses = 0;
                {
                    // Lives in a block of its own so that the checks after it are not made under
                    // the faults.
                    SystemCallFaults faults;
                    faults.limit_writes(1024 * 1024);  // several blocks, several calls
                    faults.fail(row.call, row.error, 1, k);
                    result = copy_file(t.path(QStringLiteral("a")), t.path(QStringLiteral("b")),
                                       QStringLiteral("\\n\\x"), source_seen, target_seen, home);
                    // Read while faults still exists. The count has to include the failed use, or
                    // the loop would end before each use had its turn.
                    uses = faults.count(row.call);
                }
                // The failure was never reached, so the copy had no excuse and must be done.
                if (k >= uses) {
                    EXPECT_EQ(result.outcome, FileOutcome::Done)
                        << reason_text(result).toStdString();
                    break;
                }
                const QStringList left_behind =
                    QDir(t.path(QStringLiteral("b")))
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
                if (result.outcome == FileOutcome::Done) {
                    // A failure of a step that changes nothing (closing a folder) need not stop it.
                    EXPECT_EQ(snapshot(target).bytes, source);
                    // The checks below are for a copy that did not finish; after a finished
                    // replacement the old file is in the trash.
                    continue;
                }
                // Equality takes in the inode, so a target put back by rewriting its old bytes
                // into a new file would fail as well.
                EXPECT_EQ(snapshot(target), before);
                // Without a target before, b/n may be gone altogether, which lists as empty too.
                EXPECT_EQ(QDir(t.path(QStringLiteral("b/n")))
                              .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                          replace ? QStringList{QStringLiteral("x")} : QStringList());
                if (!replace) {
                    // The folder made for the copy went with it.
                    EXPECT_EQ(left_behind, QStringList()) << left_behind.join(u' ').toStdString();
                }
                EXPECT_EQ(QDir(t.path(QStringLiteral("home/Trash/files"))).entryList(QDir::Files),
                          QStringList());
                EXPECT_EQ(QDir(t.path(QStringLiteral("home/Trash/info"))).entryList(QDir::Files),
                          QStringList());
            }
        }
    }
}

TEST_F(FileActions, CancelMidCopyLeavesNoPartialFile) {
    // Large enough for at least two progress reports before the copy ends; otherwise the cancel
    // below would never take effect.
    tree.sized_file(QStringLiteral("a/big"), 5 * 1024 * 1024);
    tree.file(QStringLiteral("b/big"), "old");
    const Snapshot before = snapshot(at("b/big"));
    int blocks = 0;
    ActionHooks hooks;
    hooks.progress = [&](qint64) { ++blocks; };
    // Both hooks share blocks by reference: progress raises it and this one turns true from the
    // second report on, when part of the data has already been handled.
    hooks.cancelled = [&] { return blocks >= 2; };
    EXPECT_EQ(copy(QStringLiteral("\\big"), hooks).outcome, FileOutcome::Cancelled);
    EXPECT_EQ(snapshot(at("b/big")), before);
    EXPECT_EQ(names_in("b"), QStringList{QStringLiteral("big")});
}

TEST_F(FileActions, ChangedSourceOrTargetIsLeftAsItIs) {
    struct Row {
        const char* name;
        bool change_source;
        bool target_exists;
        bool same_size;  // a change of the bytes and the time, the size kept
    };
    const Row rows[] = {
        {"source grew", true, true, false},    {"source touched", true, true, true},
        {"target touched", false, true, true}, {"target appeared", false, false, false},
        {"target gone", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tree.file(QStringLiteral("a/x"), "abc");
        set_time(at("a/x"), 1000);
        // The tree is shared by all rows, so both sides are set up again each time and a target
        // left by the row before is removed.
        if (row.target_exists) {
            tree.file(QStringLiteral("b/x"), "old");
            set_time(at("b/x"), 1000);
        } else {
            QFile::remove(at("b/x"));
        }
        // The view that the action is given. It is taken before the change below and is therefore
        // outdated on purpose.
        const SeenFile source = seen(at("a/x"));
        const SeenFile target = seen(at("b/x"));
        const QString changed = QLatin1String(row.change_source ? "a/x" : "b/x");
        if (QLatin1String(row.name) == QLatin1String("target gone")) {
            QFile::remove(at("b/x"));
        } else {
            // "xyz" keeps the three bytes, so only the time, going from 1000 to 2000 seconds,
            // gives the change away; "abcd" is one byte longer. In the row "target appeared" this
            // creates a file where none was noted.
            tree.file(changed, row.same_size ? "xyz" : "abcd");
            set_time(tree.path(changed), 2000);
        }
        // Taken after the change, since it is the changed state that must survive. For "target
        // gone" it records a missing file, so the copy must not bring the target back.
        const Snapshot before = snapshot(at("b/x"));
        EXPECT_EQ(copy_file(left_root(), right_root(), QStringLiteral("\\x"), source, target, trash)
                      .outcome,
                  FileOutcome::Changed);
        EXPECT_EQ(snapshot(at("b/x")), before);
        EXPECT_TRUE(in_trash("files").isEmpty());
    }
}

// Things put at the target between the check and the write: nothing is written through them or
// onto them, and they stay as they are, whether the folder's path is walked in one call or, where
// the system has no such call, name by name.
TEST_F(FileActions, TargetReplacedBetweenCheckAndWriteIsLeftAlone) {
    tree.file(QStringLiteral("elsewhere"), "not yours");
    const Snapshot elsewhere = snapshot(at("elsewhere"));
    enum class Put { Fifo, Link, FolderLink };
    for (const bool one_call : {true, false}) {
        for (const Put put : {Put::Fifo, Put::Link, Put::FolderLink}) {
            for (const bool existed : {false, true}) {
                SCOPED_TRACE(::testing::Message() << static_cast<int>(put) << " existed " << existed
                                                  << " in one call " << one_call);
                SystemCallFaults faults;
                if (!one_call) {
                    // ENOSYS is the answer of a system that lacks the call. The large repeat count
                    // keeps it failing beyond its first use, so the copy cannot simply succeed by
                    // trying again.
                    faults.fail(Call::OpenBeneath, ENOSYS, 1000);
                }
                // Clears what the pass before put there. A link is removed as a link and not
                // followed, which matters because b/d may point to the root of the whole tree.
                QDir(at("b")).removeRecursively();
                tree.folder(QStringLiteral("b/d"));
                tree.sized_file(QStringLiteral("a/d/x"), 3 * 1024 * 1024);
                if (existed) {
                    tree.file(QStringLiteral("b/d/x"), "old");
                }
                const SeenFile source = seen(at("a/d/x"));
                const SeenFile target = seen(at("b/d/x"));
                bool done = false;
                ActionHooks hooks;
                // The hook acts at the first report only, while the data is being copied and so
                // after the target was checked. A second run would try to move the folder again
                // and fail. The ASSERTs in it return from the hook, not from the test.
                hooks.progress = [&](qint64) {
                    if (done) {
                        return;
                    }
                    done = true;
                    if (put == Put::FolderLink) {
                        ASSERT_TRUE(
                            QDir(at("b")).rename(QStringLiteral("d"), QStringLiteral("d.moved")));
                        // The link leads to the tree's root, so a copy written through it would
                        // turn up as x directly under the root, where the check below looks for
                        // it.
                        ASSERT_EQ(::symlink(native(tree.root()).constData(),
                                            native(at("b/d")).constData()),
                                  0);
                        return;
                    }
                    // The result is not checked, because there is no file to remove when existed
                    // is false.
                    QFile::remove(at("b/d/x"));
                    if (put == Put::Fifo) {
                        ASSERT_EQ(::mkfifo(native(at("b/d/x")).constData(), 0600), 0);
                    } else {
                        ASSERT_EQ(::symlink(native(at("elsewhere")).constData(),
                                            native(at("b/d/x")).constData()),
                                  0);
                    }
                };
                // Taken before the hook runs, so that in the folder case it can be compared with
                // the file in the folder that was moved away.
                const Snapshot before_put = snapshot(at("b/d/x"));
                const FileResult result =
                    copy_file(left_root(), right_root(), QStringLiteral("\\d\\x"), source, target,
                              trash, hooks);
                // The refusal may differ with what was put there, so only success is ruled out.
                EXPECT_NE(result.outcome, FileOutcome::Done);
                EXPECT_EQ(snapshot(at("elsewhere")), elsewhere);
                if (put == Put::FolderLink) {
                    // Neither through the link nor into the folder that was moved away.
                    EXPECT_FALSE(QFile::exists(tree.path(QStringLiteral("x"))));
                    EXPECT_EQ(snapshot(at("b/d.moved/x")), before_put);
                } else {
                    struct stat st {};
                    ASSERT_EQ(::lstat(native(at("b/d/x")).constData(), &st), 0);
                    // The lstat above does not follow links, so this tells that the very thing put
                    // there is still in place.
                    EXPECT_EQ(put == Put::Fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode), true);
                    EXPECT_EQ(names_in("b/d"), QStringList{QStringLiteral("x")});
                }
                EXPECT_TRUE(in_trash("files").isEmpty());
            }
        }
    }
}

// A source whose bytes change between the copy and its comparison, its size or its time kept so
// that the check of its version alone may not tell: the copy is not put in place, whatever the
// file's size against the comparison's blocks, and the target stays as it was.
TEST_F(FileActions, CopyThatNoLongerMatchesItsSourceIsNotPutInPlace) {
    constexpr qint64 kMiB = 1024 * 1024;
    struct Row {
        const char* name;
        qint64 size;
        bool grows;  // a byte more at the end, else the last byte changed
    };
    const Row rows[] = {
        {"empty, a byte more", 0, true},
        {"small, last byte changed", 5, false},
        {"small, a byte more", 5, true},
        {"one block, last byte changed", kMiB, false},
        {"one block, a byte more", kMiB, true},
        {"more than a block, last byte changed", kMiB + 5, false},
        {"more than a block, a byte more", kMiB + 5, true},
    };
    for (const Row& row : rows) {
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << row.name << ", target existed " << existed);
            tree.sized_file(QStringLiteral("a/x"), row.size);
            set_time(at("a/x"), 1000);
            if (existed) {
                tree.file(QStringLiteral("b/x"), "old");
            } else {
                QFile::remove(at("b/x"));
            }
            const Snapshot before = snapshot(at("b/x"));
            // Splits the copy into its two halves, so that the source can be changed after its
            // bytes were read and before finish compares them.
            PendingCopy pending = PendingCopy::write(
                left_root(), right_root(), QStringLiteral("\\x"), seen(at("a/x")), seen(at("b/x")));
            ASSERT_EQ(pending.result().outcome, FileOutcome::Done);
            // Opened without truncation: the file is altered in place and keeps its inode and its
            // other bytes.
            const int fd = ::open(native(at("a/x")).constData(), O_RDWR);
            ASSERT_GE(fd, 0);
            char byte = '+';
            // For a size of 5 the offset is 5, just past the end, when the file grows, and 4, its
            // last byte, when it does not. An empty file has no last byte to change, so it appears
            // only in a growing row.
            const off_t where = row.grows ? row.size : row.size - 1;
            if (!row.grows) {
                ASSERT_EQ(::pread(fd, &byte, 1, where), 1);
                // Inverting all bits gives a byte that surely differs from the one read, whatever
                // the file was filled with.
                byte = static_cast<char>(~byte);
            }
            ASSERT_EQ(::pwrite(fd, &byte, 1, where), 1);
            ::close(fd);
            // The write moved the modified time to the present; this puts back the one noted
            // before. With only the last byte changed, size and time are then just as the copy saw
            // them, and only the bytes differ.
            set_time(at("a/x"), 1000);
            // Mismatch and not Changed: the comparison of the contents has to be what stops the
            // copy.
            EXPECT_EQ(pending.finish(trash).outcome, FileOutcome::Mismatch);
            EXPECT_EQ(snapshot(at("b/x")), before);
            EXPECT_EQ(names_in("b"), existed ? QStringList{QStringLiteral("x")} : QStringList());
            EXPECT_TRUE(in_trash("files").isEmpty());
        }
    }
}

TEST_F(FileActions, RefusesLinksSpecialFilesAndNamesOutOfTheRoot) {
    tree.file(QStringLiteral("a/d/x"), "abc");
    tree.file(QStringLiteral("a/p"), "abc");
    tree.file(QStringLiteral("a/l"), "abc");
    tree.file(QStringLiteral("outside/x"), "mine");
    // Three obstacles on the right: a folder that is a link to outside, a fifo, and a file that is
    // a link. Each has an ordinary file of the same relative path on the left, so the source gives
    // no cause for refusal.
    ASSERT_EQ(::symlink(native(at("outside")).constData(), native(at("b/d")).constData()), 0);
    ASSERT_EQ(::mkfifo(native(at("b/p")).constData(), 0600), 0);
    ASSERT_EQ(::symlink(native(at("outside/x")).constData(), native(at("b/l")).constData()), 0);
    const Snapshot outside = snapshot(at("outside/x"));
    struct Row {
        const char* relative;
        FileOutcome outcome;
    };
    // The last path would resolve if it were followed, since outside lies beside both roots; it
    // must be refused for leaving the root.
    const Row rows[] = {
        {"\\d\\x", FileOutcome::LinkInPath},
        {"\\p", FileOutcome::SpecialTarget},
        {"\\l", FileOutcome::LinkInPath},
        {"\\..\\outside\\x", FileOutcome::LeavesRoot},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.relative);
        const QString relative = QString::fromLatin1(row.relative);
        // The sizes fit the files: 3 for "abc" on the left and 4 for "mine" in outside/x. Someone
        // following the links would find the size expected, so the refusal has to come from the
        // path.
        const SeenFile source{true, 3, EntryTimes::kUnknown};
        EXPECT_EQ(copy_file(left_root(), right_root(), relative, source,
                            SeenFile{true, 4, EntryTimes::kUnknown}, trash)
                      .outcome,
                  row.outcome);
        // With no target noted the reason must stay the same, and not become that a target has
        // appeared.
        EXPECT_EQ(copy_file(left_root(), right_root(), relative, source, SeenFile{}, trash).outcome,
                  row.outcome);
        // Moving to the trash has to refuse the same paths for the same reasons as copying does.
        EXPECT_EQ(trash_file(right_root(), relative, SeenFile{true, 4, EntryTimes::kUnknown}, trash)
                      .outcome,
                  row.outcome);
    }
    EXPECT_EQ(snapshot(at("outside/x")), outside);
    EXPECT_TRUE(in_trash("files").isEmpty());
}

TEST_F(FileActions, MoveToTrashWritesTheRecordFirstAndLeavesWhatNoTrashTakes) {
    tree.file(QStringLiteral("b/old/c.txt"), "stray");
    const Snapshot before = snapshot(at("b/old/c.txt"));
    {
        // A trash on another file system cannot take the file: it stays, and so does nothing of
        // the trash's.
        SystemCallFaults faults;
        // EXDEV is what rename answers when the two paths are on different file systems.
        faults.fail(Call::Rename, EXDEV);
        EXPECT_EQ(
            trash_file(right_root(), QStringLiteral("\\old\\c.txt"), seen(at("b/old/c.txt")), trash)
                .outcome,
            FileOutcome::NoTrash);
    }
    EXPECT_EQ(snapshot(at("b/old/c.txt")), before);
    // The record is written before the file is moved, so after a failed move it has to be taken
    // away again.
    EXPECT_TRUE(in_trash("info").isEmpty());
    {
        // The record comes before the file: where it cannot be written, the file stays.
        SystemCallFaults faults;
        faults.fail(Call::Write, ENOSPC);
        EXPECT_EQ(
            trash_file(right_root(), QStringLiteral("\\old\\c.txt"), seen(at("b/old/c.txt")), trash)
                .outcome,
            FileOutcome::Failed);
    }
    EXPECT_EQ(snapshot(at("b/old/c.txt")), before);
    EXPECT_TRUE(in_trash("info").isEmpty());

    // The same file once more without faults. The failed attempts left no names taken in the
    // trash, so it goes in as plain c.txt.
    EXPECT_EQ(
        trash_file(right_root(), QStringLiteral("\\old\\c.txt"), seen(at("b/old/c.txt")), trash)
            .outcome,
        FileOutcome::Done);
    EXPECT_FALSE(snapshot(at("b/old/c.txt")).exists);
    // Equal in inode and mode as well as in bytes: the file was moved and not copied.
    EXPECT_EQ(snapshot(tree.path(QStringLiteral("home/Trash/files/c.txt"))), before);
    EXPECT_EQ(in_trash("info"), QStringList{QStringLiteral("c.txt.trashinfo")});
}

TEST_F(FileActions, HomeTrashFollowsXdgDataHome) {
    {
        // Held in a block so that this setting is over before the next one begins.
        const testing::ScopedEnv env("XDG_DATA_HOME", QByteArray("/some/data"));
        EXPECT_EQ(Trash::home_trash_path(), "/some/data/Trash");
    }
    // A relative value counts as none, as the XDG base directory rules have it.
    const testing::ScopedEnv env("XDG_DATA_HOME", QByteArray("relative"));
    // With the variable set aside, the path falls back to .local/share in the home folder,
    // compared as encoded bytes because that is how the trash path is given.
    EXPECT_EQ(Trash::home_trash_path(),
              QFile::encodeName(QDir::homePath()) + "/.local/share/Trash");
}

}  // namespace
}  // namespace quorlin
