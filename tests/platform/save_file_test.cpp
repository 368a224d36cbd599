#include "platform/save_file.h"

#include "support/qt_printers.h"
#include "support/system_call_faults.h"
#include "support/temp_tree.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::SystemCallFaults;
using testing::TempTree;
using Call = SystemCallFaults::Call;

// What a replacement must keep or change of a file, as the operating system holds it.
struct FileState {
    QByteArray bytes;
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

FileState state_of(const QString& path) {
    FileState state;
    QFile file(path);
    state.bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        state.inode = st.st_ino;
        state.owner = st.st_uid;
        state.group = st.st_gid;
        state.mode = st.st_mode & 07777;
    }
    return state;
}

void expect_same(const FileState& after, const FileState& before) {
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.group, before.group);
    EXPECT_EQ(after.mode, before.mode);
}

QStringList folder_names(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

struct Fault {
    Call call;
    int error;
    int after = 0;
};

// The ways a file can be written: nameless beside the target, named beside it (a file system
// without nameless files), or into the target itself (as root: the old owner cannot be given).
enum class Way { Nameless, Named, InPlace };

const char* name_of(Way way) {
    switch (way) {
        case Way::Nameless:
            return "nameless";
        case Way::Named:
            return "named";
        case Way::InPlace:
            return "in place";
    }
    return "";
}

void take_way(SystemCallFaults& faults, Way way) {
    if (way == Way::Named) {
        faults.fail(Call::Open, EOPNOTSUPP);
    } else if (way == Way::InPlace) {
        faults.fail(Call::Chown, EPERM);
    }
}

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.valid());
        ASSERT_EQ(::chmod(QFile::encodeName(tree.root()).constData(), 0755), 0);
    }

    // An old file of someone else's, with permissions of its own.
    void old_file(const QString& name = QStringLiteral("out.txt")) {
        tree.file(name, kOldText);
        const QByteArray native = QFile::encodeName(tree.path(name));
        ASSERT_EQ(::chown(native.constData(), testing::unprivileged_uid(), 65534), 0);
        ASSERT_EQ(::chmod(native.constData(), 0640), 0);
    }

    static bool save(const QString& path, const QByteArray& text) {
        SaveFile file(path);
        return file.is_open() && file.write(text.constData(), text.size()) && file.commit();
    }

    static inline const QByteArray kOldText = "the old text\n";
    static inline const QByteArray kNewText = "the new text, longer than the old one\n";
    TempTree tree;
};

TEST_F(SaveFileTest, AReplacementKeepsTheOldFilesOwnerAndMode) {
    for (const Way way : {Way::Nameless, Way::Named, Way::InPlace}) {
        SCOPED_TRACE(name_of(way));
        old_file();
        const FileState before = state_of(tree.path(QStringLiteral("out.txt")));
        {
            SystemCallFaults faults;
            take_way(faults, way);
            EXPECT_TRUE(save(tree.path(QStringLiteral("out.txt")), kNewText));
        }
        const FileState after = state_of(tree.path(QStringLiteral("out.txt")));
        EXPECT_EQ(after.bytes, kNewText);
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.group, before.group);
        EXPECT_EQ(after.mode, 0640u);
        // Only a file written in place is the old one still.
        EXPECT_EQ(after.inode == before.inode, way == Way::InPlace);
        EXPECT_EQ(folder_names(tree.root()), QStringList{QStringLiteral("out.txt")});
    }
}

// Each step of the commit failing in turn: the old file stays as it was, to its inode, owner
// and mode, and nothing is left beside it.
TEST_F(SaveFileTest, AReplacementThatFailsAtAnyStepLeavesTheOldFileAsItWas) {
    struct Row {
        Way way;
        Fault fault;
    };
    const Row rows[] = {
        {Way::Nameless, {Call::Chown, EIO}},
        {Way::Nameless, {Call::Chmod, EIO}},
        {Way::Nameless, {Call::Write, ENOSPC}},
        {Way::Nameless, {Call::Sync, EIO}},
        {Way::Nameless, {Call::Link, ENOSPC}},
        {Way::Nameless, {Call::Close, EIO}},
        {Way::Nameless, {Call::Rename, EIO}},
        {Way::Nameless, {Call::Access, EACCES}},
        {Way::Nameless, {Call::Stat, EIO, 1}},  // the target's, after the look for a link
        {Way::Named, {Call::Chmod, EIO}},
        {Way::Named, {Call::Write, ENOSPC}},
        {Way::Named, {Call::Sync, EIO}},
        {Way::Named, {Call::Close, EIO}},
        {Way::Named, {Call::Rename, EXDEV}},
        {Way::InPlace, {Call::Open, EACCES, 1}},  // the target's own open
        {Way::InPlace, {Call::Stat, EIO, 2}},     // that it is still the target
        {Way::InPlace, {Call::Read, EIO}},        // the old text, to put back
        {Way::InPlace, {Call::Write, ENOSPC}},
        {Way::InPlace, {Call::Truncate, EIO}},
        {Way::InPlace, {Call::Sync, EIO}},
    };
    const QString path = tree.path(QStringLiteral("out.txt"));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(name_of(row.way)) + ", call " +
                     std::to_string(static_cast<int>(row.fault.call)));
        old_file();
        const FileState before = state_of(path);
        {
            SystemCallFaults faults;
            take_way(faults, row.way);
            // A named way takes the first open; the fault is on the one after.
            const int after =
                row.fault.after + (row.way == Way::Named && row.fault.call == Call::Open);
            faults.fail(row.fault.call, row.fault.error, 1, after);
            EXPECT_FALSE(save(path, kNewText));
            EXPECT_GE(faults.count(row.fault.call), after + 1);
        }
        expect_same(state_of(path), before);
        EXPECT_EQ(folder_names(tree.root()), QStringList{QStringLiteral("out.txt")});
    }
}

// A link is followed to the file it names, which is replaced; a link that cannot be read names no
// known file, and is itself no file to replace: the save is refused and both stay as they were.
TEST_F(SaveFileTest, ALinkIsFollowedAndOneThatCannotBeReadIsRefused) {
    old_file(QStringLiteral("real.txt"));
    tree.link(QStringLiteral("link.txt"), tree.path(QStringLiteral("real.txt")));
    const QString link = tree.path(QStringLiteral("link.txt"));
    const FileState before = state_of(tree.path(QStringLiteral("real.txt")));
    {
        SystemCallFaults faults;
        faults.fail(Call::Readlink, EIO);
        EXPECT_FALSE(save(link, kNewText));
    }
    expect_same(state_of(tree.path(QStringLiteral("real.txt"))), before);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), tree.path(QStringLiteral("real.txt")));
    const QStringList names = {QStringLiteral("link.txt"), QStringLiteral("real.txt")};
    EXPECT_EQ(folder_names(tree.root()), names);

    EXPECT_TRUE(save(link, kNewText));
    EXPECT_EQ(state_of(tree.path(QStringLiteral("real.txt"))).bytes, kNewText);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), tree.path(QStringLiteral("real.txt")));
}

// As the user "nobody": a file the user may not write is refused, as the shell's ">" would, even
// in a folder the user may write; a file the user may write is written, in place where the folder
// cannot be written or the file is someone else's.
TEST_F(SaveFileTest, OnlyWhatTheUserMayWriteIsReplacedAndItKeepsItsOwner) {
    struct Row {
        const char* name;
        mode_t folder_mode;
        bool users_own;  // the file belongs to the user and a group of the user
        mode_t file_mode;
        bool written;
        bool same_inode;
    };
    const Row rows[] = {
        {"someone else's read-only file, open folder", 0777, false, 0644, false, true},
        {"someone else's writable file, closed folder", 0755, false, 0666, true, true},
        {"someone else's writable file, open folder", 0777, false, 0666, true, true},
        {"the user's own file, closed folder", 0755, true, 0644, true, true},
        {"the user's own file, open folder", 0777, true, 0644, true, false},
    };
    const uid_t user = testing::unprivileged_uid();
    std::vector<FileState> before;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const QString folder = QStringLiteral("f%1").arg(i);
        tree.file(folder + QStringLiteral("/out.txt"), kOldText);
        const QByteArray file = tree.native(folder + QStringLiteral("/out.txt"));
        ASSERT_EQ(
            ::chown(file.constData(), rows[i].users_own ? user : 0, rows[i].users_own ? 65534 : 0),
            0);
        ASSERT_EQ(::chmod(file.constData(), rows[i].file_mode), 0);
        ASSERT_EQ(::chmod(tree.native(folder).constData(), rows[i].folder_mode), 0);
        before.push_back(state_of(tree.path(folder + QStringLiteral("/out.txt"))));
    }
    const std::optional<QByteArray> results = testing::run_unprivileged([&] {
        QByteArray out;
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            out += save(tree.path(QStringLiteral("f%1/out.txt").arg(i)), kNewText) ? '1' : '0';
        }
        return out;
    });
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), qsizetype(std::size(rows)));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const QString folder = QStringLiteral("f%1").arg(i);
        const FileState after = state_of(tree.path(folder + QStringLiteral("/out.txt")));
        EXPECT_EQ(results->at(i) == '1', row.written);
        EXPECT_EQ(after.bytes, row.written ? kNewText : kOldText);
        EXPECT_EQ(after.inode == before[i].inode, row.same_inode);
        EXPECT_EQ(after.owner, before[i].owner);
        EXPECT_EQ(after.group, before[i].group);
        EXPECT_EQ(after.mode, before[i].mode);
        EXPECT_EQ(folder_names(tree.path(folder)), QStringList{QStringLiteral("out.txt")});
    }
}

// A Ctrl+C or a kill that ends the program in the middle of a save leaves the old file or the
// new one in full, and nothing beside it.
TEST_F(SaveFileTest, ASignalThatEndsTheProgramLeavesNothingBeside) {
    struct Row {
        Way way;
        Call call;  // the signal comes just before this call
        int signal;
        bool replaced;  // what the target then holds
    };
    const Row rows[] = {
        {Way::Nameless, Call::Write, SIGINT, false},   {Way::Nameless, Call::Link, SIGTERM, true},
        {Way::Nameless, Call::Rename, SIGINT, true},   {Way::Named, Call::Write, SIGINT, false},
        {Way::Named, Call::Sync, SIGHUP, true},        {Way::Named, Call::Rename, SIGTERM, true},
        {Way::InPlace, Call::Truncate, SIGTERM, true},
    };
    const QString path = tree.path(QStringLiteral("out.txt"));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(name_of(row.way)) + ", call " +
                     std::to_string(static_cast<int>(row.call)) + ", signal " +
                     std::to_string(row.signal));
        old_file();
        const FileState before = state_of(path);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As a program started from a terminal: the signal would end it.
            std::signal(row.signal, SIG_DFL);
            SystemCallFaults faults;
            take_way(faults, row.way);
            faults.signal_at(row.call, row.signal);
            save(path, kNewText);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save went on through the signal";
        EXPECT_EQ(WTERMSIG(status), row.signal);
        const FileState after = state_of(path);
        if (row.replaced) {
            EXPECT_EQ(after.bytes, kNewText);
            EXPECT_EQ(after.owner, before.owner);
            EXPECT_EQ(after.mode, before.mode);
        } else {
            expect_same(after, before);
        }
        EXPECT_EQ(folder_names(tree.root()), QStringList{QStringLiteral("out.txt")});
    }
}

}  // namespace
}  // namespace quorlin
