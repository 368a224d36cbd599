/*
 * Runs the log export against real files and checks the bytes, permissions and leftovers on disk
 * as well as the boxes and dialogs shown. A test fills the tables of a CompareState, queues the
 * answers that ScriptedUiServices will give, and calls export_log, directly or through export_to;
 * the queue must be filled before the call, since the export asks while it runs. The recorded
 * boxes and dialogs pile up until clear_records, so loops that count them clear them each round.
 * Cases that need another user or a mount of their own run in a forked child and report back as
 * text.
 */
#include "tables/log_export.h"

#include "support/scoped_env.h"
#include "support/scripted_ui_services.h"
#include "support/system_call_faults.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

// The bytes of a UTF-8 literal, without its final NUL.
template <std::size_t N>
QByteArray utf8_bytes(const char8_t (&text)[N]) {
    // N counts the NUL too: for u8"é" it is 3, and two bytes are kept. The cast is needed because
    // char8_t is a type of its own, which QByteArray does not take.
    return QByteArray(reinterpret_cast<const char*>(text), N - 1);
}

using testing::ScriptedUiServices;
using testing::TempTree;

// A file that cannot be opened gives a marker text, not an empty array, so a missing file cannot
// pass for an empty one in a comparison.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The permission bits of a path, as the operating system holds them.
unsigned mode_of(const QString& path) {
    // stat follows links, so a link gives the mode of the file it names. On failure the result is
    // 0xFFFF, which has bits above 07777 and so equals no real mode.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777u) : 0xFFFFu;
}

// Hidden and System are asked for so that a leftover dot file, a pipe, a device or a dangling link
// shows up as well. QDir sorts by name by default, and the tests compare whole lists, so the
// expected names must be in that order. A folder that does not exist gives an empty list.
QStringList folder_names(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

// Runs body in a forked child and returns what it returned; the child can drop privileges or
// enter a mount namespace of its own without touching the test process. An empty result means
// success, "SKIP: ..." that the case cannot be made here, anything else a failure.
std::string in_child(const std::function<std::string()>& body) {
    // Only the text written to this pipe and the exit status come back from the child. A gtest
    // expectation that failed in there, or a box recorded there, would be lost to the parent, so
    // body must put all it found into its return value.
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        return "fork failed";
    }
    // The child leaves through _exit, which runs no destructors and no exit handlers; otherwise
    // its copy of the fixture would be torn down as well, while the parent still uses the
    // temporary tree.
    if (pid == 0) {
        ::close(fds[0]);
        const std::string result = body();
        const char* data = result.data();
        std::size_t left = result.size();
        // write may take less than it was given, so the rest is offered again until nothing is
        // left. On an error the child gives up, and the parent sees a shortened text.
        while (left > 0) {
            const ssize_t n = ::write(fds[1], data, left);
            if (n <= 0) {
                break;
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its own write end by now; with that still open, read would never
    // report the end of the data and the loop below would hang.
    std::string result;
    char buffer[512];
    ssize_t n;
    // The pipe is drained before the child is waited for. The other way round, a result larger
    // than the pipe's buffer would leave the child blocked in write and the parent blocked in
    // waitpid.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal or ended with another status is a failure even if some text
    // arrived before that.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child process died";
    }
    return result;
}

// Puts "|" after each text, the last one included, so two boxes A and B give "A|B|". This lets a
// child process send its boxes through in_child as one string.
std::string describe_boxes(const ScriptedUiServices& ui) {
    std::string text;
    for (const auto& box : ui.boxes()) {
        text += box.text.toStdString() + "|";
    }
    return text;
}

// gtest builds a new fixture for each test, so the tree, the tables, the scripted answers and the
// log start afresh. ctx ties them together and is what the tests hand to the export.
class LogExport : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test goes on without a usable
    // temporary folder.
    void SetUp() override {
        ASSERT_TRUE(tree.valid());
        // What a browse left behind: the file-must-exist option and the name it chose.
        ui.file_dialog().options = kFileMustExist;
        ui.file_dialog().file_name = QStringLiteral("/somewhere/picked.bin");
    }

    // Fills the tables as a run would: one entry per classified path.
    void fill_tables() {
        // An entry is the path, then "&" and one size, or "&" and two sizes for the tables of
        // paths both sides have. The sizes have to be split off from the end, because a path may
        // hold an ampersand itself: "\a&b.txt&12" must come out as the path "\a&b.txt" and the
        // size 12.
        add_entry(QStringLiteral("\\same.txt&3&3"), state.identical);
        add_entry(QStringLiteral("\\a&b.txt&12"), state.only_left);
        add_entry(QStringLiteral("\\left\\l.txt&4"), state.only_left);
        add_entry(QStringLiteral("\\r.txt&0"), state.only_right);
        add_entry(QStringLiteral("\\big.bin&5&70000"), state.size_diff);
        // content_diff stays empty.
    }

    QString target(const QString& name = QStringLiteral("out.txt")) const {
        return tree.path(name);
    }

    // Answers one save dialog with path. If a file already exists there, the caller must queue the
    // answer to the overwrite question with answer_boxes first.
    void export_to(const QString& path, std::int16_t mask) {
        ui.answer_dialogs({path});
        export_log(ctx, mask);
    }

    // The size is asserted first because the lines below index the list. An ASSERT in a helper
    // leaves the helper alone; the calling test goes on.
    void expect_only_box(const QString& text, MessageIcon icon, const QString& title) {
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].text, text);
        EXPECT_EQ(ui.boxes()[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(ui.boxes()[0].icon, icon);
        EXPECT_EQ(ui.boxes()[0].title, title);
    }

    // Looks at the last box alone, so it holds whether or not an overwrite question came before.
    // Tests that care about the number of boxes check it themselves.
    void expect_canceled() {
        ASSERT_FALSE(ui.boxes().empty());
        const auto& last = ui.boxes().back();
        EXPECT_EQ(last.text, QStringLiteral("Log export canceled."));
        EXPECT_EQ(last.icon, MessageIcon::Information);
        EXPECT_EQ(last.title, QStringLiteral("Cancel"));
    }

    TempTree tree;
    CompareState state;
    ScriptedUiServices ui;
    QString log = QStringLiteral("Starting collecting files...\r\nDone.\r\n");
    // Declared after the members it is built from, since members are initialised in order of
    // declaration. The lambda reads log when it is called, so a test may assign another text to
    // log up to the moment of the export.
    TableContext ctx{state, ui, nullptr, nullptr, [this] { return log; }, QString()};
};

// The tables are filled although the mask is 0, so the exact comparison below also shows that an
// unchosen table leaves no trace, not even a heading.
TEST_F(LogExport, WithoutTablesWritesTheDateAndTheLogAndConfirms) {
    fill_tables();
    // The folder must exist by the time of the export; for a missing one the save dialog would
    // start in the home folder.
    ui.program_folder_value = tree.path(QStringLiteral("bin"));
    tree.folder(QStringLiteral("bin"));
    export_to(target(), 0);
    EXPECT_EQ(read_all(target()),
              QByteArray("12/22/26\r\nStarting collecting files...\r\nDone.\r\n"));
    expect_only_box(QStringLiteral("Log export to ") + target() + QStringLiteral(" succeeded."),
                    MessageIcon::Information, QStringLiteral("Success"));

    // The save dialog as it was set up; its options and last name stay as the browse left them.
    ASSERT_EQ(ui.dialogs().size(), 1u);
    // The settings recorded here are those at the time of showing. That is why they still hold the
    // browse's name while ui.file_dialog(), checked last, already has the chosen one.
    const ScriptedUiServices::Dialog& shown = ui.dialogs()[0];
    EXPECT_TRUE(shown.save);
    EXPECT_TRUE(shown.settings.cancel_error);
    EXPECT_EQ(shown.settings.title, QStringLiteral("Save"));
    EXPECT_EQ(shown.settings.filter, QStringLiteral("All Files (*.*)|*.*"));
    EXPECT_EQ(shown.settings.initial_folder, tree.path(QStringLiteral("bin")));
    EXPECT_EQ(shown.settings.options, kFileMustExist);
    EXPECT_EQ(shown.settings.file_name, QStringLiteral("/somewhere/picked.bin"));
    // The dialog keeps the name chosen for its next use.
    EXPECT_EQ(ui.file_dialog().file_name, target());
}

TEST_F(LogExport, SaveDialogStartsInTheProgramsFolderWhereAFileCanBeMadeThereElseAtHome) {
    // home is a folder apart from the others, so the fallback can be told from each program folder
    // tried below.
    for (const char* name : {"home", "bin", "open", "shut", "read-only"}) {
        tree.folder(QString::fromLatin1(name));
    }
    tree.file(QStringLiteral("a-file"), "x");
    const auto set_mode = [&](const QString& name, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(tree.path(name)).constData(), mode), 0)
            << name.toStdString();
    };
    set_mode(QString(), 0755);  // the tree's root, which nobody must pass through
    set_mode(QStringLiteral("bin"), 0755);
    set_mode(QStringLiteral("open"), 0777);
    set_mode(QStringLiteral("shut"), 0555);
    const QString home = tree.path(QStringLiteral("home"));
    const testing::ScopedEnv home_env("HOME", QFile::encodeName(home));
    // The folder the save dialog starts in, for the program in folder; the dialog is cancelled.
    const auto start_for = [&](const QString& folder) {
        // Without this, dialogs()[0] would still be the dialog of the first call. The nullopt
        // below cancels the dialog, so trying a folder writes no export into it.
        ui.clear_records();
        ui.program_folder_value = folder;
        ui.answer_dialogs({std::nullopt});
        export_log(ctx, 0);
        return ui.dialogs().empty() ? QStringLiteral("<no dialog>")
                                    : ui.dialogs()[0].settings.initial_folder;
    };
    const auto in = [&](const char* name) { return tree.path(QString::fromLatin1(name)); };

    // As this user. Root may make files where the mode bits say no.
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(start_for(in("bin")), in("bin"));
    EXPECT_EQ(start_for(in("shut")), root ? in("shut") : home);
    // A folder that does not exist, a path that names a file and an empty path all lead to the
    // fallback, whoever runs the test.
    EXPECT_EQ(start_for(in("missing")), home);
    EXPECT_EQ(start_for(in("a-file")), home);
    EXPECT_EQ(start_for(QString()), home);

    // As another user: root's folders are not theirs, a folder open to all is.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const std::string as_nobody = in_child([&]() -> std::string {
        // The order matters: groups and group id go first, because once the user id is given up
        // the process may no longer change them. A leftover group of root's could still open a
        // folder to the child.
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                                ::setresuid(uid, uid, uid) != 0)) {
            return "SKIP: cannot drop privileges";
        }
        std::string starts;
        for (const char* name : {"bin", "open", "shut"}) {
            starts += start_for(in(name)).toStdString() + "|";
        }
        return starts;
    });
    // The expectation holds for a child that really changed from root to nobody. bin (0755) and
    // shut (0555) belong to root and give others no write permission, so both lead home; open
    // (0777) is taken as it is. The text is therefore home, open, home, each followed by "|".
    if (as_nobody.rfind("SKIP:", 0) != 0 && root) {
        EXPECT_EQ(as_nobody, (home + u'|' + in("open") + u'|' + home + u'|').toStdString());
    }

    // A folder on a file system mounted read-only, which not even root may write.
    const std::string read_only = in_child([&]() -> std::string {
        const QByteArray native = QFile::encodeName(in("read-only"));
        // The steps build on each other: a mount namespace of the child's own, then every mount in
        // it made private so that nothing spreads back to the parent's, and then the read-only
        // tmpfs. The mount goes away with the child.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", native.constData(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
            return "SKIP: cannot mount a read-only tmpfs here (needs root and mount namespaces)";
        }
        return start_for(in("read-only")).toStdString();
    });
    // The skip comes after the checks on mode bits and on the other user, so those have counted
    // even where mounting is not possible.
    if (read_only.rfind("SKIP:", 0) == 0) {
        GTEST_SKIP() << read_only;
    }
    EXPECT_EQ(read_only, home.toStdString());
}

// An empty log adds no line of its own: the break after the date is the end of the file.
TEST_F(LogExport, EmptyLogGivesTheDateLineAlone) {
    log.clear();
    export_to(target(), 0);
    EXPECT_EQ(read_all(target()), QByteArray("12/22/26\r\n"));
}

// As the cases show, bit 1 chooses the paths only the left has, 2 only the right, 4 the identical
// ones, 8 those different in content and 16 those different in size. The order in the file is not
// that of the bits: the identical paths, bit 4, come first.
TEST_F(LogExport, ChosenTablesFollowTheLogInTheirFixedOrder) {
    struct Case {
        const char* name;
        std::int16_t mask;
        QByteArray tables;  // what follows the date line and the log
    };
    // A table opens with two line breaks and its heading. A row has a tab after each field, the
    // last one too, so "\same.txt&3&3" becomes the path, tab, 3, tab, 3, tab and a line break.
    const QByteArray identical = "\r\n\r\nTable of identical paths:\r\n\\same.txt\t3\t3\t\r\n";
    const QByteArray only_left =
        "\r\n\r\nTable of paths only left dir has:\r\n\\a&b.txt\t12\t\r\n\\left\\l.txt\t4\t\r\n";
    const QByteArray only_right = "\r\n\r\nTable of paths only right dir has:\r\n\\r.txt\t0\t\r\n";
    // "No entries." has no line break after it. A table that follows is set apart by its own two
    // leading breaks, and at the end of the file nothing comes after the full stop.
    const QByteArray content = "\r\n\r\nTable of paths different in content only:\r\nNo entries.";
    const QByteArray size =
        "\r\n\r\nTable of paths different in size and content:\r\n\\big.bin\t5\t70000\t\r\n";
    // 31 is 1+2+4+8+16, all five tables. 0x40|2 is 66, of which only the 2 chooses a table, so the
    // extra bit must change nothing.
    const Case cases[] = {
        {"nothing chosen is Without Tables", 0, ""},
        {"the dialog's initial choice", 16, size},
        {"an entry with an ampersand", 1, only_left},
        {"an empty table, then another", 8 | 16, content + size},
        {"an empty table last", 4 | 8, identical + content},
        {"all five, in the export order", 31, identical + only_left + only_right + content + size},
        {"bits outside the five tables are ignored", 0x40 | 2, only_right},
    };
    fill_tables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // expect_only_box wants exactly one box, so the boxes of the previous case have to go.
        // Each case also has a file name of its own, which keeps the overwrite question away.
        ui.clear_records();
        const QString path = target(QString::fromLatin1(c.name));
        export_to(path, c.mask);
        EXPECT_EQ(read_all(path),
                  QByteArray("12/22/26\r\nStarting collecting files...\r\nDone.\r\n") + c.tables);
        expect_only_box(QStringLiteral("Log export to ") + path + QStringLiteral(" succeeded."),
                        MessageIcon::Information, QStringLiteral("Success"));
    }
}

TEST_F(LogExport, LogInPiecesAndEntriesOfPathsAreWrittenAsTheirText) {
    // These entries refer to a path by its place in a PathList, counted from 1, with the sizes
    // given as numbers. They must read in the export just like entries added as text.
    PathList left;
    left.append(QStringLiteral("\\a&b.txt"));
    left.append(QString::fromUtf8(u8"\\dir\\café.txt"));
    left.append(QStringLiteral("\\Tom & Jerry\\x&y"));
    // The lone surrogate U+DCFF is not valid UTF-16 and is written as U+2426 followed by FF. The
    // path's own U+2426 is written twice, so the two cannot be confused. The ampersand at the end
    // belongs to the path and stays.
    left.append(QString::fromUtf16(u"\\bad\xdcff\u2426&"));
    add_entry(left, 1, 12, state.only_left);
    add_entry(left, 2, 3, 4, state.size_diff);
    add_entry(left, 3, 5, 6, state.size_diff);
    add_entry(left, 4, 7, 8, state.size_diff);
    const QStringList pieces = {QStringLiteral("Starting"), QString(), QStringLiteral("\r\n"),
                                QString::fromUtf8(u8"Łódź\r\n")};
    // Once write_log is set, the export takes the log from it piece by piece. The pieces include
    // an empty one and a line break by itself; they must join up with nothing added between them.
    ctx.write_log = [&pieces](const std::function<void(QStringView)>& sink) {
        for (const QString& piece : pieces) {
            sink(piece);
        }
    };
    // Different from the pieces on purpose: if the export still asked for the log as one text,
    // this would turn up in the file.
    log = QStringLiteral("not this text");
    export_to(target(), 1 | 16);
    EXPECT_EQ(read_all(target()),
              utf8_bytes(u8"12/22/26\r\nStarting\r\nŁódź\r\n"
                         u8"\r\n\r\nTable of paths only left dir has:\r\n\\a&b.txt\t12\t\r\n"
                         u8"\r\n\r\nTable of paths different in size and "
                         u8"content:\r\n\\dir\\café.txt\t3\t4\t\r\n"
                         u8"\\Tom & Jerry\\x&y\t5\t6\t\r\n"
                         u8"\\bad\u2426FF\u2426\u2426&\t7\t8\t\r\n"));
}

// A log long enough to be composed in many pieces: every line and break in its place, wide
// characters and typed text included, and the table after it.
TEST_F(LogExport, LongLogInManyPiecesIsWrittenInOrder) {
    QStringList lines;
    for (int i = 0; i < 30000; ++i) {
        lines << (i % 3 == 0 ? QStringLiteral("\\f%1.txt has the same size.").arg(i)
                             : QString::fromUtf8(u8"\\Łódź\\n%1 doesn't exist").arg(i));
    }
    lines << QStringLiteral("typed\tby the user");
    ctx.write_log = [&lines](const std::function<void(QStringView)>& sink) {
        for (const QString& line : lines) {
            sink(line);
            // Compares addresses, not texts, so a line that merely reads like the last one still
            // gets its break. The last line gets none, which matches what join builds for the
            // expected text below.
            if (&line != &lines.constLast()) {
                sink(u"\r\n");
            }
        }
    };
    fill_tables();
    export_to(target(), 2);
    const QString text = QStringLiteral("12/22/26\r\n") + lines.join(QStringLiteral("\r\n")) +
                         QStringLiteral("\r\n\r\nTable of paths only right dir has:\r\n");
    EXPECT_EQ(read_all(target()), text.toUtf8() + "\\r.txt\t0\t\r\n");
}

// The separator does not look at how the log ends. Its first break closes the typed line and its
// second leaves one empty line before the heading, whereas a log that ends in a break is followed
// by two empty lines.
TEST_F(LogExport, TypedLogWithoutFinalLineBreakRunsIntoTheSeparator) {
    fill_tables();
    log = QStringLiteral("Done.\r\nmy own note");
    export_to(target(), 2);
    EXPECT_EQ(read_all(target()), QByteArray("12/22/26\r\nDone.\r\nmy own note\r\n\r\n"
                                             "Table of paths only right dir has:\r\n"
                                             "\\r.txt\t0\t\r\n"));
}

// The comparison starts at the first byte, so a byte order mark before the date would fail it. The
// emoji is a surrogate pair in UTF-16 and must become one four-byte sequence, unlike a lone
// surrogate, which is shown as an escape.
TEST_F(LogExport, EveryCharacterOfEveryPathSurvivesInUtf8WithoutBom) {
    add_entry(QString::fromUtf8(u8"\\Größe\\naïve café.txt&7"), state.only_left);
    add_entry(QString::fromUtf8(u8"\\日本語\\ファイル.txt&1&1"), state.identical);
    add_entry(QString::fromUtf8(u8"\\Ελληνικά\\файл 😀.txt&2&3"), state.size_diff);
    log = QString::fromUtf8(u8"Łódź → ok\r\n");
    export_to(target(), 1 | 4 | 16);
    EXPECT_EQ(
        read_all(target()),
        utf8_bytes(u8"12/22/26\r\nŁódź → ok\r\n"
                   u8"\r\n\r\nTable of identical paths:\r\n\\日本語\\ファイル.txt\t1\t1\t\r\n"
                   u8"\r\n\r\nTable of paths only left dir has:\r\n\\Größe\\naïve café.txt\t7\t\r\n"
                   u8"\r\n\r\nTable of paths different in size and content:\r\n"
                   u8"\\Ελληνικά\\файл 😀.txt\t2\t3\t\r\n"));
}

TEST_F(LogExport, TableOfFortyThousandEntriesIsWrittenInFull) {
    QByteArray expected =
        "12/22/26\r\nStarting collecting files...\r\nDone.\r\n"
        "\r\n\r\nTable of paths only left dir has:\r\n";
    // The expected bytes grow alongside the table, so any row lost, doubled or out of place shows.
    // For i = 98 the entry is "\dir1\file98.dat&294", since 98 % 97 is 1 and 98 * 3 is 294.
    for (int i = 1; i <= 40000; ++i) {
        const QByteArray path =
            "\\dir" + QByteArray::number(i % 97) + "\\file" + QByteArray::number(i) + ".dat";
        const QByteArray size = QByteArray::number(i * 3);
        add_entry(QString::fromLatin1(path + "&" + size), state.only_left);
        expected += path + "\t" + size + "\t\r\n";
    }
    export_to(target(), 1);
    EXPECT_EQ(read_all(target()), expected);
    expect_only_box(QStringLiteral("Log export to ") + target() + QStringLiteral(" succeeded."),
                    MessageIcon::Information, QStringLiteral("Success"));
}

// All five tables are asked for, yet the cancelled dialog must end the export before anything is
// created in the folder.
TEST_F(LogExport, CancelledSaveDialogWritesNothing) {
    ui.answer_dialogs({std::nullopt});
    export_log(ctx, 31);
    expect_only_box(QStringLiteral("Log export canceled."), MessageIcon::Information,
                    QStringLiteral("Cancel"));
    EXPECT_TRUE(folder_names(tree.root()).isEmpty());
}

// An accepted dialog with an empty name is an error, not a cancel: the box has another text, icon
// and title, and the dialog is not shown a second time.
TEST_F(LogExport, EmptyFileNameIsInvalid) {
    ui.answer_dialogs({QString()});
    export_log(ctx, 0);
    expect_only_box(QStringLiteral("Invalid file name."), MessageIcon::Error,
                    QStringLiteral("Error"));
    EXPECT_EQ(ui.dialogs().size(), 1u);
    EXPECT_TRUE(folder_names(tree.root()).isEmpty());
}

TEST_F(LogExport, ExistingFileIsReplacedOnlyAfterYes) {
    const QByteArray old_content = "the old export\r\n";
    const QByteArray new_content = "12/22/26\r\nStarting collecting files...\r\nDone.\r\n";
    struct Case {
        const char* name;
        MessageResult answer;
        bool replaced;
    };
    const Case cases[] = {
        {"Yes replaces the file", MessageResult::Yes, true},
        {"Cancel keeps it", MessageResult::Cancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear_records();
        // Written anew in each round, because the Yes round leaves the new export in its place.
        // Mode 0640 differs from what a new file gets under the common umask of 022, so the check
        // further down can tell that it was carried over.
        tree.file(QStringLiteral("out.txt"), old_content);
        ASSERT_EQ(::chmod(QFile::encodeName(target()).constData(), 0640), 0);
        ui.answer_boxes({c.answer});
        export_to(target(), 0);

        // Guards the indexing of both boxes below: the question first, then the outcome.
        ASSERT_GE(ui.boxes().size(), 2u);
        const auto& question = ui.boxes()[0];
        EXPECT_EQ(question.text, target() + QStringLiteral(" exists. Overwrite?"));
        EXPECT_EQ(question.buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(question.icon, MessageIcon::None);
        EXPECT_EQ(question.title, QStringLiteral("File Exists"));
        EXPECT_EQ(ui.boxes().size(), 2u);
        if (c.replaced) {
            EXPECT_EQ(ui.boxes()[1].text,
                      QStringLiteral("Log export to ") + target() + QStringLiteral(" succeeded."));
            EXPECT_EQ(read_all(target()), new_content);
            // The replacement keeps the old file's permissions.
            EXPECT_EQ(mode_of(target()), 0640u);
        } else {
            expect_canceled();
            EXPECT_EQ(read_all(target()), old_content);
        }
        EXPECT_EQ(folder_names(tree.root()), QStringList{QStringLiteral("out.txt")});
        // Cancel ends the export here; going back to the save dialog is what the answer No does.
        EXPECT_EQ(ui.dialogs().size(), 1u);
    }
}

TEST_F(LogExport, NewFileHasTheUsualPermissionsAndALinkedFileIsReplacedThroughItsLink) {
    // umask has no call that merely reads it, so it is set to some value and put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    export_to(target(), 0);
    // With a umask of 022, for example, 0666 & ~022 gives 0644. A new file must not keep the
    // narrower mode that temporary files are often made with.
    EXPECT_EQ(mode_of(target()), 0666u & ~static_cast<unsigned>(mask));

    // A link to a file: the file is replaced, the link stays and still names it.
    tree.file(QStringLiteral("real/out.txt"), "old");
    // An uncommon mode, so that finding it again on the real file shows it was kept and not just
    // set to the default.
    ASSERT_EQ(::chmod(QFile::encodeName(target(QStringLiteral("real/out.txt"))).constData(), 0604),
              0);
    tree.link(QStringLiteral("link.txt"), target(QStringLiteral("real/out.txt")));
    ui.clear_records();
    ui.answer_boxes({MessageResult::Yes});
    export_to(target(QStringLiteral("link.txt")), 0);
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].title, QStringLiteral("Success"));
    const QByteArray exported = "12/22/26\r\nStarting collecting files...\r\nDone.\r\n";
    EXPECT_EQ(read_all(target(QStringLiteral("real/out.txt"))), exported);
    EXPECT_EQ(mode_of(target(QStringLiteral("real/out.txt"))), 0604u);
    EXPECT_EQ(QFileInfo(target(QStringLiteral("link.txt"))).symLinkTarget(),
              target(QStringLiteral("real/out.txt")));
    // The replacement has to be prepared somewhere; this checks that nothing of it stays in the
    // folder of the real file, which is not the folder of the link.
    EXPECT_EQ(folder_names(tree.path(QStringLiteral("real"))),
              QStringList{QStringLiteral("out.txt")});
}

// Where a nameless new file cannot be made (a file system without them), the new file is made
// under a name of its own beside the target and moved over it; nothing of it is left beside.
TEST_F(LogExport, FileSystemWithoutNamelessFilesGetsTheSameFile) {
    fill_tables();
    // Exported before any fault is set, as the reference that both rounds below must match byte
    // for byte.
    export_to(target(QStringLiteral("plain.txt")), 31);
    const QByteArray plain = read_all(target(QStringLiteral("plain.txt")));
    for (const bool old_file : {false, true}) {
        SCOPED_TRACE(old_file ? "over an old file" : "a new file");
        ui.clear_records();
        if (old_file) {
            tree.file(QStringLiteral("out.txt"), "old");
            ui.answer_boxes({MessageResult::Yes});
        }
        testing::SystemCallFaults faults;
        faults.fail(testing::SystemCallFaults::Call::Open, EOPNOTSUPP);
        export_to(target(), 31);
        // Two opens: the nameless one that is refused with EOPNOTSUPP, and the one by name that
        // takes its place.
        EXPECT_EQ(faults.count(testing::SystemCallFaults::Call::Open), 2);
        EXPECT_EQ(ui.boxes().back().title, QStringLiteral("Success"));
        EXPECT_EQ(read_all(target()), plain);
        EXPECT_EQ(folder_names(tree.root()),
                  (QStringList{QStringLiteral("out.txt"), QStringLiteral("plain.txt")}));
        // Clears the target so that the next round sets up its own starting state.
        ASSERT_TRUE(QFile::remove(target()));
    }
}

// One answer No takes two dialog answers: the first names the existing file, the second a free
// name that raises no further question. The boxes are then the one question and the final success.
TEST_F(LogExport, NoShowsTheSaveDialogAgain) {
    tree.file(QStringLiteral("out.txt"), "old");
    ui.answer_boxes({MessageResult::No});
    ui.answer_dialogs({target(), target(QStringLiteral("other.txt"))});
    export_log(ctx, 0);
    ASSERT_EQ(ui.dialogs().size(), 2u);
    // The second showing is set up afresh and offers the name chosen the first time.
    EXPECT_EQ(ui.dialogs()[1].settings.title, QStringLiteral("Save"));
    EXPECT_EQ(ui.dialogs()[1].settings.file_name, target());
    EXPECT_EQ(read_all(target()), QByteArray("old"));
    EXPECT_EQ(read_all(target(QStringLiteral("other.txt"))),
              QByteArray("12/22/26\r\nStarting collecting files...\r\nDone.\r\n"));
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].title, QStringLiteral("Success"));
}

TEST_F(LogExport, ReadOnlyFileIsRefusedAndStays) {
    tree.file(QStringLiteral("out.txt"), "kept");
    // Moving a new file over this one needs write permission on the folder, not on the file, and
    // root may write it in any case. The system would not stop the replacement, so the refusal
    // must come from the export looking at the mode.
    ASSERT_EQ(::chmod(QFile::encodeName(target()).constData(), 0444), 0);
    ui.answer_boxes({MessageResult::Yes});
    export_to(target(), 31);
    ASSERT_EQ(ui.boxes().size(), 2u);
    expect_canceled();
    EXPECT_EQ(read_all(target()), QByteArray("kept"));
    EXPECT_EQ(mode_of(target()), 0444u);
    EXPECT_EQ(folder_names(tree.root()), QStringList{QStringLiteral("out.txt")});
}

// A pipe or a device where the file would go is refused as it is, never opened (a pipe would
// hold the export until a reader came) and never replaced by a file.
TEST_F(LogExport, SpecialFileIsNeverReplaced) {
    tree.fifo(QStringLiteral("pipe"));
    tree.link(QStringLiteral("link_to_pipe"), tree.path(QStringLiteral("pipe")));
    // Making a device node needs root. If it fails, the test is marked as failed but still goes
    // through the pipe and the link to it.
    const bool have_device =
        ::mknod(QFile::encodeName(target(QStringLiteral("device"))).constData(), S_IFCHR | 0666,
                ::makedev(1, 3)) == 0;
    QStringList names = {QStringLiteral("pipe"), QStringLiteral("link_to_pipe")};
    if (have_device) {
        names << QStringLiteral("device");
    } else {
        ADD_FAILURE() << "mknod failed: the suite runs as root";
    }
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        struct stat before {};
        // lstat, not stat, so that for the link it is the link itself that is compared before and
        // after, not the pipe behind it.
        ASSERT_EQ(::lstat(QFile::encodeName(target(name)).constData(), &before), 0);
        ui.clear_records();
        ui.answer_boxes({MessageResult::Yes});
        export_to(target(name), 31);
        expect_canceled();
        // The Yes queued above must go unused: one box means that the cancel came without an
        // overwrite question.
        EXPECT_EQ(ui.boxes().size(), 1u) << describe_boxes(ui);
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(target(name)).constData(), &after), 0);
        // A file put in its place would have another inode, even under the same name. The mode
        // also holds the file type, and st_rdev is the device number.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        // Calls the writer directly, without dialogs or questions, to show that it refuses such a
        // target by itself and returns false.
        EXPECT_FALSE(write_export(target(name), [](ExportText& out) { out.append(u"x"); }));
    }
    // Nothing was left beside them.
    QStringList expected = {QStringLiteral("link_to_pipe"), QStringLiteral("pipe")};
    // The device is put in front because folder_names sorts by name.
    if (have_device) {
        expected.prepend(QStringLiteral("device"));
    }
    EXPECT_EQ(folder_names(tree.root()), expected);
}

// In a folder that cannot be written, a file that can is written in place, as the shell's ">"
// would write it; a new file cannot be made there.
TEST_F(LogExport, FolderThatCannotBeWrittenTakesTheExportInPlaceOfAWritableFileAndNoOther) {
    // As root every folder is writable, so the export runs as nobody in a child process.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // The file has to be made before its folder loses write permission. The file's 0666 lets
    // nobody write it, the folder's 0555 lets them reach it but create nothing beside it, and the
    // root's 0755 lets them pass through.
    tree.file(QStringLiteral("locked/out.txt"), "old content");
    const QString folder = tree.path(QStringLiteral("locked"));
    ASSERT_EQ(
        ::chmod(QFile::encodeName(target(QStringLiteral("locked/out.txt"))).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(tree.root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/out.txt")).constData(), &before),
              0);

    const std::string result = in_child([&]() -> std::string {
        // Groups and group id are dropped before the user id, as nobody may not change them
        // afterwards.
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                                ::setresuid(uid, uid, uid) != 0)) {
            return "SKIP: cannot drop privileges";
        }
        std::string outcome;
        // An existing file, with Yes, and a new name.
        ui.answer_boxes({MessageResult::Yes});
        export_to(folder + QStringLiteral("/out.txt"), 31);
        export_to(folder + QStringLiteral("/new.txt"), 0);
        // The boxes were recorded in the child's copy of ui, so they must travel back as text. The
        // files are on the shared disk and are checked by the parent.
        return describe_boxes(ui);
    });
    if (result.rfind("SKIP:", 0) == 0) {
        GTEST_SKIP() << result;
    }
    // Three boxes: the question and the success for the existing file, then the cancel for the new
    // name, which has no question because no such file exists.
    EXPECT_EQ(result, (folder + QStringLiteral("/out.txt exists. Overwrite?|Log export to ") +
                       folder + QStringLiteral("/out.txt succeeded.|Log export canceled.|"))
                          .toStdString());
    EXPECT_TRUE(read_all(folder + QStringLiteral("/out.txt"))
                    .startsWith("12/22/26\r\nStarting collecting files...\r\nDone.\r\n\r\n\r\n"));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/out.txt")).constData(), &after),
              0);
    // The same inode means that the file was written in place. A replacement made by the child
    // would also belong to nobody, which the owner check would catch.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(folder_names(folder), QStringList{QStringLiteral("out.txt")});
}

TEST_F(LogExport, DiskThatFillsDuringTheWriteLeavesTheOldFileIntact) {
    // A small tmpfs of its own, mounted in a private mount namespace of a child process.
    for (int i = 1; i <= 20000; ++i) {
        // A row takes at least 25 bytes: for i = 1, the 18 of "\folder\file-1.dat", two sizes of
        // one digit, three tabs and the line break. 20000 rows thus need over 500000 bytes, far
        // more than the 64k of the file system.
        add_entry(QStringLiteral("\\folder\\file-%1.dat&%2&%3").arg(i).arg(i).arg(i + 1),
                  state.size_diff);
    }
    const QString mount_point = tree.path(QStringLiteral("small"));
    tree.folder(QStringLiteral("small"));
    const QByteArray old_content = "an export that must survive\r\n";

    const std::string result = in_child([&]() -> std::string {
        const QByteArray native = QFile::encodeName(mount_point);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", native.constData(), "tmpfs", 0, "size=64k") != 0) {
            return "SKIP: cannot mount a small tmpfs here (needs root and mount namespaces)";
        }
        const QString path = mount_point + QStringLiteral("/out.txt");
        {
            // The inner block closes the file, and so flushes it, before the export looks at it.
            QFile old(path);
            if (!old.open(QIODevice::WriteOnly) || old.write(old_content) != old_content.size()) {
                return "cannot write the old file";
            }
        }
        ui.answer_boxes({MessageResult::Yes});
        export_to(path, 16);
        std::string outcome = describe_boxes(ui);
        // Checked inside the child, because the mount exists in its namespace alone; the parent
        // would find an empty folder there. Any finding is added to the box texts and so spoils
        // the comparison at the end.
        if (read_all(path) != old_content) {
            outcome += " the old file changed";
        }
        if (folder_names(mount_point) != QStringList{QStringLiteral("out.txt")}) {
            outcome += " left: " + folder_names(mount_point).join(u' ').toStdString();
        }
        return outcome;
    });
    if (result.rfind("SKIP:", 0) == 0) {
        GTEST_SKIP() << result;
    }
    EXPECT_EQ(result, (mount_point + QStringLiteral("/out.txt exists. Overwrite?|Log export "
                                                    "canceled.|"))
                          .toStdString());
}

// A disk that fills part-way through the export: the export is reported as canceled, and the
// target is as it was, an old file intact or no file at all, with nothing left beside it.
TEST_F(LogExport, WriteThatFailsPartWayCancelsAndLeavesTheTargetAsItWas) {
    fill_tables();
    const QByteArray old_content = "the old export\r\n";
    for (const bool old_file : {false, true}) {
        SCOPED_TRACE(old_file ? "over an old file" : "a new file");
        ui.clear_records();
        if (old_file) {
            tree.file(QStringLiteral("out.txt"), old_content);
            ui.answer_boxes({MessageResult::Yes});
        }
        testing::SystemCallFaults faults;
        faults.limit_writes(16);
        // One failure after two writes that succeed. Those take at most 16 bytes each, so some of
        // the export has already gone out when the third write fails; the count of 3 below shows
        // that no write is tried after it.
        faults.fail(testing::SystemCallFaults::Call::Write, ENOSPC, 1, 2);
        export_to(target(), 31);
        EXPECT_EQ(faults.count(testing::SystemCallFaults::Call::Write), 3);
        // With an old file there is the question and then the cancel; without one there is just
        // the cancel.
        ASSERT_EQ(ui.boxes().size(), old_file ? 2u : 1u);
        expect_canceled();
        EXPECT_EQ(folder_names(tree.root()),
                  old_file ? QStringList{QStringLiteral("out.txt")} : QStringList{});
        if (old_file) {
            EXPECT_EQ(read_all(target()), old_content);
        }
    }
}

// A table composed in many pieces by helpers whose writes fail part-way: the export ends as
// canceled and leaves nothing, however many pieces were still being composed.
TEST_F(LogExport, WriteThatFailsInALongTableLeavesNothing) {
    for (int i = 1; i <= 50000; ++i) {
        add_entry(QStringLiteral("\\folder\\file-%1.dat&%2").arg(i).arg(i), state.only_left);
    }
    testing::SystemCallFaults faults;
    faults.fail(testing::SystemCallFaults::Call::Write, ENOSPC, 1, 1);
    export_to(target(), 1);
    // One write goes through and the second fails. The count stays at 2, so pieces composed after
    // the failure are not written.
    EXPECT_EQ(faults.count(testing::SystemCallFaults::Call::Write), 2);
    expect_only_box(QStringLiteral("Log export canceled."), MessageIcon::Information,
                    QStringLiteral("Cancel"));
    EXPECT_TRUE(folder_names(tree.root()).isEmpty());
}

// Writes that the system interrupts or takes only in part give the same file.
TEST_F(LogExport, InterruptedAndShortWritesGiveTheSameFile) {
    fill_tables();
    export_to(target(QStringLiteral("plain.txt")), 31);
    testing::SystemCallFaults faults;
    faults.limit_writes(5);
    // Three interruptions after the first write. EINTR means that nothing was written, so the same
    // bytes must be offered again; dropping them or giving up would change the file or cancel the
    // export.
    faults.fail(testing::SystemCallFaults::Call::Write, EINTR, 3, 1);
    export_to(target(), 31);
    // One box from the plain export and one from this one, as the records are not cleared between
    // them.
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].text,
              QStringLiteral("Log export to ") + target() + QStringLiteral(" succeeded."));
    const QByteArray plain = read_all(target(QStringLiteral("plain.txt")));
    EXPECT_GT(plain.size(), 100);
    EXPECT_EQ(read_all(target()), plain);
    // At 5 bytes a write, a file of 200 bytes needs 40 writes that succeed, and the three
    // interrupted ones make 43, which is more than 200 / 5. A count no higher would mean that the
    // faults had not taken effect.
    EXPECT_GT(faults.count(testing::SystemCallFaults::Call::Write), plain.size() / 5);
}

TEST_F(LogExport, WithTablesAfterCancelShowsNoSaveDialog) {
    fill_tables();
    int shown = 0;
    // Starts from a valid choice, so the cancel below can only come from the value that the
    // callback leaves behind. export_with_options must read the mask after the callback, not
    // before.
    state.export_mask = 16;
    export_with_options(ctx, [&] {
        ++shown;
        state.export_mask = -1;  // the dialog's Cancel
    });
    EXPECT_EQ(shown, 1);
    expect_only_box(QStringLiteral("Log export canceled."), MessageIcon::Information,
                    QStringLiteral("Cancel"));
    EXPECT_TRUE(ui.dialogs().empty());
}

TEST_F(LogExport, WithTablesExportsTheMaskTheDialogLeft) {
    fill_tables();
    // 4 | 2 is 6: the identical paths and those only the right has. The callback changes nothing,
    // so closing the dialog this way still exports what was chosen before.
    state.export_mask = 4 | 2;
    ui.answer_dialogs({target()});
    export_with_options(ctx, [] {});  // closed with its close box: the mask stays
    EXPECT_EQ(read_all(target()),
              QByteArray("12/22/26\r\nStarting collecting files...\r\nDone.\r\n"
                         "\r\n\r\nTable of identical paths:\r\n\\same.txt\t3\t3\t\r\n"
                         "\r\n\r\nTable of paths only right dir has:\r\n\\r.txt\t0\t\r\n"));
    EXPECT_EQ(state.export_mask, 4 | 2);
}

TEST_F(LogExport, ExportChangesNothingInTheState) {
    fill_tables();
    const qint64 before = state.only_left.last();
    state.export_mask = 31;
    export_to(target(), 31);
    // Entries are counted from 1: at(1) is the first one added to only_left. It is read back in
    // its stored form, with the ampersands that the export turns into tabs, so composing a row
    // must not alter the table.
    EXPECT_EQ(state.only_left.last(), before);
    EXPECT_EQ(state.only_left.at(1), QStringLiteral("\\a&b.txt&12"));
    EXPECT_EQ(state.export_mask, 31);
    EXPECT_EQ(log, QStringLiteral("Starting collecting files...\r\nDone.\r\n"));
}

}  // namespace
}  // namespace quorlin
