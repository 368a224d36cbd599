#include "actions/row_actions.h"

#include "engine/entry_times.h"
#include "platform/file_system.h"
#include "support/qt_printers.h"
#include "support/scripted_ui_services.h"
#include "support/system_call_faults.h"
#include "support/temp_tree.h"
#include "support/unprivileged.h"

#include <QDirIterator>
#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::ScriptedUiServices;
using testing::SystemCallFaults;
using Call = SystemCallFaults::Call;

// Enough files that their flushes outnumber the helpers that write them.
constexpr int kFiles = 20;
// The pumps a test waits through for the flushes it holds, each after 10 ms without a file done:
// a bound that only a fault reaches.
constexpr int kPumpsToWait = 3000;

QByteArray native(const QString& path) {
    return FileSystem::to_native(path);
}

// What a target is: its bytes and its inode, which a failed copy must leave alone.
struct Snapshot {
    bool exists = false;
    QByteArray bytes;
    ino_t inode = 0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const QString& path) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) {
        return {};
    }
    QFile f(path);
    return {true, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), st.st_ino};
}

qint64 modified(const QString& path) {
    struct stat st {};
    ::stat(native(path).constData(), &st);
    return static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Copy to Right of kFiles files in folders of their own, every third one replacing an older
// version on the right, through the action with its helpers, as the result tables hold them.
class RowActions : public ::testing::Test {
protected:
    RowActions() : ctx{state, ui, [this](const QString& line) { log << line; }} {
        ctx.trash_home = native(tree.path(QStringLiteral("home/Trash")));
        for (int i = 0; i < kFiles; ++i) {
            tree.file(QStringLiteral("a/d%1/f%1").arg(i), "new version " + QByteArray::number(i));
        }
        prepare();
    }

    // The right side with its old versions, an empty trash, and the rows in their tables, as a
    // run left them.
    void prepare() {
        QDir(tree.path(QStringLiteral("b"))).removeRecursively();
        QDir(tree.path(QStringLiteral("home"))).removeRecursively();
        tree.folder(QStringLiteral("b"));
        reset_state(state);
        state.left_root = tree.path(QStringLiteral("a"));
        state.right_root = tree.path(QStringLiteral("b"));
        rows.clear();
        before.clear();
        log.clear();
        for (int i = 0; i < kFiles; ++i) {
            const QString path = QStringLiteral("\\d%1\\f%1").arg(i);
            if (replaces(i)) {
                tree.file(QStringLiteral("b/d%1/f%1").arg(i), "old " + QByteArray::number(i));
                add_entry(
                    table_entry(path, QFileInfo(source(i)).size(), QFileInfo(target(i)).size()),
                    state.size_diff);
                state.times(TableKind::SizeAndContent)
                    .set(state.size_diff.last(), {modified(source(i)), modified(target(i))});
                ++state.n_different;
                rows.push_back({TableKind::SizeAndContent, state.size_diff.last()});
            } else {
                add_entry(table_entry(path, QFileInfo(source(i)).size()), state.only_left);
                state.times(TableKind::OnlyLeft)
                    .set(state.only_left.last(), {modified(source(i)), EntryTimes::kUnknown});
                ++state.n_only_left;
                rows.push_back({TableKind::OnlyLeft, state.only_left.last()});
            }
            before.push_back(snapshot(target(i)));
        }
    }
    // In place of the rows prepare() made: a row of the only-left table for each of the left
    // files folder/name, as a run left them.
    void only_left_rows(const QString& folder, const QStringList& names) {
        reset_state(state);
        state.left_root = tree.path(QStringLiteral("a"));
        state.right_root = tree.path(QStringLiteral("b"));
        rows.clear();
        for (const QString& name : names) {
            const QString source = tree.path(QStringLiteral("a/") + folder + u'/' + name);
            add_entry(table_entry(QStringLiteral("\\") + QString(folder).replace(u'/', u'\\') +
                                      QStringLiteral("\\") + name,
                                  QFileInfo(source).size()),
                      state.only_left);
            state.times(TableKind::OnlyLeft)
                .set(state.only_left.last(), {modified(source), EntryTimes::kUnknown});
            ++state.n_only_left;
            rows.push_back({TableKind::OnlyLeft, state.only_left.last()});
        }
    }
    static bool replaces(int i) { return i % 3 == 0; }
    QString target(int i) const { return tree.path(QStringLiteral("b/d%1/f%1").arg(i)); }
    QString source(int i) const { return tree.path(QStringLiteral("a/d%1/f%1").arg(i)); }

    void copy_to_right() {
        ui.answer_boxes({MessageResult::Ok});
        act_on_rows(ctx, RowAction::CopyToRight, rows);
    }
    // Every name below a folder, the hidden ones too: what an action left behind.
    QStringList names_below(const QString& relative) const {
        QStringList names;
        QDirIterator it(tree.path(relative),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            names << it.next().mid(tree.path(relative).size());
        }
        names.sort();
        return names;
    }
    QStringList temp_files() const {
        return names_below(QStringLiteral("b")).filter(QStringLiteral(".quorlin-"));
    }

    testing::TempTree tree;
    CompareState state;
    ScriptedUiServices ui;
    QStringList log;
    ActionContext ctx;
    std::vector<ActedRow> rows;
    std::vector<Snapshot> before;
};

// The flushes of a batch are in flight together, and no copy takes its target's place before its
// own flush is done.
TEST_F(RowActions, ABatchFlushesTogetherBeforeAnyCopyIsInPlace) {
    SystemCallFaults faults;
    faults.hold(Call::Sync);
    int most_held = 0;
    bool none_in_place = true;
    int pumps = 0;
    ui.from_pump(1, [&] {
        most_held = std::max(most_held, faults.held(Call::Sync));
        for (int i = 0; i < kFiles; ++i) {
            none_in_place =
                none_in_place && snapshot(target(i)) == before[static_cast<std::size_t>(i)];
        }
        if (most_held == kFiles || ++pumps == kPumpsToWait) {
            faults.release(Call::Sync);
            return true;
        }
        return false;
    });
    copy_to_right();
    EXPECT_EQ(most_held, kFiles) << "flushes in flight at once";
    EXPECT_TRUE(none_in_place);
    ASSERT_EQ(log.size(), kFiles);
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(log[i], QStringLiteral("\\d%1\\f%1 %2 the right.")
                              .arg(i)
                              .arg(QLatin1String(replaces(i) ? "replaced on" : "copied to")));
        EXPECT_EQ(snapshot(target(i)).bytes, snapshot(source(i)).bytes);
    }
    EXPECT_EQ(state.n_same, kFiles);
    EXPECT_TRUE(temp_files().isEmpty());
}

// A flush that fails, whichever of the batch's it is: that target stays as it was, with nothing of
// the copy's behind, and every other file is done.
TEST_F(RowActions, AFailedFlushLeavesItsTargetAndTheOthersAreDone) {
    for (int k = 0;; ++k) {
        SCOPED_TRACE(::testing::Message() << "flush " << k);
        prepare();
        int flushes = 0;
        {
            SystemCallFaults faults;
            faults.fail(Call::Sync, EIO, 1, k);
            copy_to_right();
            flushes = faults.count(Call::Sync);
        }
        ASSERT_EQ(log.size(), kFiles);
        if (k >= flushes) {
            EXPECT_EQ(log.filter(QStringLiteral(" the right.")).size(), kFiles);
            break;
        }
        // A flush of the trash's own folder, which loses nothing when it fails, need not stop a
        // copy.
        const QStringList failures = log.filter(QStringLiteral(": Input/output error."));
        ASSERT_LE(failures.size(), 1) << log.join(u'\n').toStdString();
        for (int i = 0; i < kFiles; ++i) {
            const bool failed = log[i].endsWith(QStringLiteral(": Input/output error."));
            const Snapshot now = snapshot(target(i));
            if (failed) {
                EXPECT_EQ(log[i],
                          QStringLiteral("\\d%1\\f%1 could not be %2 the right: "
                                         "Input/output error.")
                              .arg(i)
                              .arg(QLatin1String(replaces(i) ? "replaced on" : "copied to")));
                EXPECT_EQ(now, before[static_cast<std::size_t>(i)]);
            } else {
                EXPECT_EQ(now.bytes, snapshot(source(i)).bytes) << i;
            }
        }
        EXPECT_TRUE(temp_files().isEmpty()) << temp_files().join(u' ').toStdString();
        // The old versions in the trash are those of the replacements done.
        const qsizetype replaced = log.filter(QStringLiteral(" replaced on the right.")).size();
        EXPECT_EQ(names_below(QStringLiteral("home/Trash/files")).size(), replaced);
    }
}

// Batches fit in the handles the process may hold: with few, every copy is still done.
TEST_F(RowActions, BatchesKeepToTheHandlesTheProcessMayHold) {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Room for the handles open now below the limit and two for each copy: a few copies at a
    // time, not all of them at once. The limit bounds the numbers new handles get.
    std::vector<int> open_now;
    for (int fd = 0; fd < 4096; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) {
            open_now.push_back(fd);
        }
    }
    int limit = 2 * kFiles;
    for (int below = 0;; limit = below + 2 * kFiles) {
        below = static_cast<int>(std::count_if(open_now.begin(), open_now.end(),
                                               [limit](int fd) { return fd < limit; }));
        if (below + 2 * kFiles <= limit) {
            break;
        }
    }
    struct rlimit few = saved;
    few.rlim_cur = static_cast<rlim_t>(limit);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    copy_to_right();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(log.filter(QStringLiteral(" the right.")).size(), kFiles)
        << log.join(u'\n').toStdString();
    EXPECT_EQ(state.n_same, kFiles);
}

// A cancel while a batch's flushes are in flight: none of its copies is put in place, nothing of
// theirs is left, and no target changes.
TEST_F(RowActions, ACancelInTheMiddleOfABatchLeavesEveryTargetAsItWas) {
    const QStringList names_before = names_below(QStringLiteral("b"));
    SystemCallFaults faults;
    faults.hold(Call::Sync);
    bool cancel = false;
    int pumps = 0;
    int held_at_cancel = 0;
    ctx.cancelled = [&cancel] { return cancel; };
    ui.from_pump(1, [&] {
        held_at_cancel = faults.held(Call::Sync);
        if (held_at_cancel >= kFiles / 2 || ++pumps == kPumpsToWait) {
            cancel = true;
            faults.release(Call::Sync);
            return true;
        }
        return false;
    });
    copy_to_right();
    EXPECT_GE(held_at_cancel, kFiles / 2) << "flushes in flight at the cancel";
    EXPECT_LE(log.size(), 1) << log.join(u'\n').toStdString();
    for (const QString& line : log) {
        EXPECT_TRUE(line.endsWith(QStringLiteral(": cancelled."))) << line.toStdString();
    }
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(snapshot(target(i)), before[static_cast<std::size_t>(i)]) << i;
    }
    // The folders made for the copies went with them.
    EXPECT_EQ(names_below(QStringLiteral("b")), names_before);
    EXPECT_TRUE(names_below(QStringLiteral("home/Trash/files")).isEmpty());
}

// Two files of one folder of a batch, the folder swapped for a link to another between their
// commits: the second is put neither through the link nor into the folder moved away, whether the
// folder was there or made by the batch, and whether its path is walked in one call or name by
// name.
TEST_F(RowActions, AFolderSwappedForALinkBetweenTwoCommitsTakesNoFurtherCopy) {
    tree.folder(QStringLiteral("elsewhere"));
    tree.file(QStringLiteral("a/s/one"), "first");
    tree.file(QStringLiteral("a/s/two"), "second");
    const QStringList names = {QStringLiteral("one"), QStringLiteral("two")};
    for (const bool made_here : {true, false}) {
        for (const bool one_call : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "made here " << made_here << " in one call " << one_call);
            prepare();
            QDir(tree.path(QStringLiteral("b/s.moved"))).removeRecursively();
            QFile::remove(tree.path(QStringLiteral("b/s")));
            if (!made_here) {
                tree.folder(QStringLiteral("b/s"));
            }
            only_left_rows(QStringLiteral("s"), names);
            SystemCallFaults faults;
            if (!one_call) {
                faults.fail(Call::OpenBeneath, ENOSYS, 1000);
            }
            // The copies wait at the check that their folder is still in place; the first to come
            // goes on and takes its place, and only then is the folder swapped.
            faults.hold(Call::OpenBeneath);
            bool first_let = false;
            bool swapped = false;
            int pumps = 0;
            ui.from_pump(1, [&] {
                if (++pumps == kPumpsToWait) {
                    faults.release(Call::OpenBeneath);
                    return true;
                }
                if (!first_let) {
                    if (faults.held(Call::OpenBeneath) >= 1) {
                        faults.let_pass(Call::OpenBeneath, 1);
                        first_let = true;
                    }
                    return false;
                }
                if (!snapshot(tree.path(QStringLiteral("b/s/one"))).exists &&
                    !snapshot(tree.path(QStringLiteral("b/s/two"))).exists) {
                    return false;
                }
                swapped = QDir(tree.path(QStringLiteral("b")))
                              .rename(QStringLiteral("s"), QStringLiteral("s.moved")) &&
                          ::symlink(native(tree.path(QStringLiteral("elsewhere"))).constData(),
                                    native(tree.path(QStringLiteral("b/s"))).constData()) == 0;
                faults.release(Call::OpenBeneath);
                return true;
            });
            copy_to_right();
            ASSERT_TRUE(swapped) << log.join(u'\n').toStdString();
            EXPECT_TRUE(names_below(QStringLiteral("elsewhere")).isEmpty())
                << names_below(QStringLiteral("elsewhere")).join(u' ').toStdString();
            ASSERT_EQ(log.size(), 2);
            const QStringList moved = names_below(QStringLiteral("b/s.moved"));
            ASSERT_EQ(moved.size(), 1) << moved.join(u' ').toStdString();
            const QString first = moved.front().mid(1);
            for (int k = 0; k < 2; ++k) {
                const QString line = QStringLiteral("\\s\\") + names[k];
                EXPECT_EQ(log[k], line + (names[k] == first
                                              ? QStringLiteral(" copied to the right.")
                                              : QStringLiteral(" changed since it was compared; "
                                                               "it is left as it is.")));
            }
            EXPECT_EQ(snapshot(tree.path(QStringLiteral("b/s.moved/") + first)).bytes,
                      snapshot(tree.path(QStringLiteral("a/s/") + first)).bytes);
        }
    }
}

// Two new files of one new folder, two levels down, in one batch, a copy of either failing or of
// both: the folders stay for the copy done, and go where no copy was done.
TEST_F(RowActions, NewFoldersOfABatchStayForItsCopiesDoneAndGoWithTheFailedOnes) {
    tree.file(QStringLiteral("a/s/t/one"), "first");
    tree.file(QStringLiteral("a/s/t/two"), "second");
    const QStringList names = {QStringLiteral("one"), QStringLiteral("two")};
    for (const int failures : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "failures " << failures);
        prepare();
        QDir(tree.path(QStringLiteral("b/s"))).removeRecursively();
        only_left_rows(QStringLiteral("s/t"), names);
        {
            SystemCallFaults faults;
            faults.fail(Call::CopyRange, ENOSPC, failures);
            copy_to_right();
        }
        ASSERT_EQ(log.size(), 2);
        QStringList done;
        for (int k = 0; k < 2; ++k) {
            if (log[k].endsWith(QStringLiteral(" copied to the right."))) {
                done << QStringLiteral("/s/t/") + names[k];
            } else {
                EXPECT_TRUE(
                    log[k].startsWith(QStringLiteral("\\s\\t\\") + names[k] +
                                      QStringLiteral(" could not be copied to the right: ")))
                    << log[k].toStdString();
            }
        }
        EXPECT_EQ(done.size(), 2 - failures) << log.join(u'\n').toStdString();
        EXPECT_EQ(QFileInfo::exists(tree.path(QStringLiteral("b/s"))), failures < 2);
        if (failures < 2) {
            const QStringList kept = {QStringLiteral("/t"), done.front().mid(2)};
            EXPECT_EQ(names_below(QStringLiteral("b/s")), kept);
        }
        for (const QString& file : done) {
            EXPECT_EQ(snapshot(tree.path(QStringLiteral("b") + file)).bytes,
                      snapshot(tree.path(QStringLiteral("a") + file)).bytes);
        }
    }
}

// An action asked for while another one goes on (from the window, whose input its pumps handle):
// each row ends in the one table its files now belong to, counted once.
TEST_F(RowActions, AnActionAskedForDuringAnotherLeavesEveryRowInItsTable) {
    const std::vector<ActedRow> first(rows.begin(), rows.begin() + kFiles / 2);
    const std::vector<ActedRow> second(rows.begin() + kFiles / 2, rows.end());
    ui.answer_boxes({MessageResult::Ok, MessageResult::Ok});
    // Between two pumps of the first action, as a key press handled in one would.
    bool asked = false;
    ctx.progress = [&](qint64, qint64) {
        if (!asked) {
            asked = true;
            act_on_rows(ctx, RowAction::CopyToRight, first);
        }
    };
    act_on_rows(ctx, RowAction::CopyToRight, second);
    EXPECT_TRUE(asked);
    EXPECT_EQ(state.n_only_left, state.only_left.last());
    EXPECT_EQ(state.n_same, state.table(TableKind::Identical).last());
    EXPECT_EQ(state.n_different, state.table(TableKind::ContentOnly).last() +
                                     state.table(TableKind::SizeAndContent).last());
    for (int i = 0; i < kFiles; ++i) {
        const QString path = QStringLiteral("\\d%1\\f%1&").arg(i);
        const Snapshot now = snapshot(target(i));
        const TableKind belongs = !now.exists ? TableKind::OnlyLeft
                                  : now.bytes == snapshot(source(i)).bytes
                                      ? TableKind::Identical
                                      : TableKind::SizeAndContent;
        for (int k = 0; k < kTableKindCount; ++k) {
            const auto kind = static_cast<TableKind>(k);
            int found = 0;
            for (qsizetype e = 1; e <= state.table(kind).last(); ++e) {
                found += state.table(kind).at(e).startsWith(path) ? 1 : 0;
            }
            EXPECT_EQ(found, kind == belongs ? 1 : 0) << "row " << i << " table " << k;
        }
    }
}

// The threads of this process's user now, which the system counts against the user's limit.
rlim_t threads_of_this_user() {
    rlim_t threads = 0;
    const QString uid = QString::number(::getuid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        pid.toLongLong(&number);
        QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
        if (!number || !status.open(QIODevice::ReadOnly)) {
            continue;
        }
        bool ours = false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 2 && fields[0] == "Uid:") {
                ours = QString::fromLatin1(fields[1]) == uid;
            } else if (ours && fields.size() >= 2 && fields[0] == "Threads:") {
                threads += fields[1].toULongLong();
            }
        }
    }
    return threads;
}

// An action whose user may start no more threads, or only a few: the helpers that start do every
// file, or where none starts every row tells why and nothing is touched; no copy is left half way.
TEST_F(RowActions, HelpersTheSystemCannotStartLeaveNoFileHalfDone) {
    for (const rlim_t more : {rlim_t{0}, rlim_t{2}}) {
        SCOPED_TRACE(::testing::Message() << "threads that may start " << more);
        prepare();
        const QStringList names_before = names_below(QStringLiteral("b"));
        ASSERT_EQ(::chmod(native(tree.root()).constData(), 0755), 0);
        QStringList everything = names_below(QString());
        everything << QString();
        for (const QString& relative : everything) {
            ASSERT_EQ(::lchown(native(tree.path(relative)).constData(), testing::unprivileged_uid(),
                               65534),
                      0);
        }
        ui.answer_boxes({MessageResult::Ok});
        const std::optional<QByteArray> lines = testing::run_unprivileged([&] {
            struct rlimit saved {};
            ::getrlimit(RLIMIT_NPROC, &saved);
            struct rlimit few = saved;
            // The process's own thread counts: a limit of one lets no other start.
            few.rlim_cur = std::min(saved.rlim_max, more == 0 ? 1 : threads_of_this_user() + more);
            ::setrlimit(RLIMIT_NPROC, &few);
            QByteArray out;
            try {
                act_on_rows(ctx, RowAction::CopyToRight, rows);
                out = log.join(u'\n').toUtf8();
            } catch (const std::exception& e) {
                out = QByteArrayLiteral("threw: ") + e.what();
            }
            ::setrlimit(RLIMIT_NPROC, &saved);
            return out;
        });
        ASSERT_TRUE(lines.has_value()) << "the action ended the process";
        const QStringList got = QString::fromUtf8(*lines).split(u'\n');
        ASSERT_EQ(got.size(), kFiles) << lines->toStdString();
        for (int i = 0; i < kFiles; ++i) {
            const QString path = QStringLiteral("\\d%1\\f%1").arg(i);
            const QString done = replaces(i) ? QStringLiteral(" replaced on the right.")
                                             : QStringLiteral(" copied to the right.");
            const QString failed =
                (replaces(i) ? QStringLiteral(" could not be replaced on the right: ")
                             : QStringLiteral(" could not be copied to the right: ")) +
                QString::fromLocal8Bit(std::strerror(EAGAIN)) + u'.';
            if (more == 0) {
                EXPECT_EQ(got[i], path + failed);
            } else {
                EXPECT_TRUE(got[i] == path + done || got[i] == path + failed)
                    << got[i].toStdString();
            }
            const Snapshot now = snapshot(target(i));
            if (got[i] == path + done) {
                EXPECT_EQ(now.bytes, snapshot(source(i)).bytes) << i;
            } else {
                EXPECT_EQ(now, before[static_cast<std::size_t>(i)]) << i;
            }
        }
        EXPECT_TRUE(temp_files().isEmpty()) << temp_files().join(u' ').toStdString();
        if (more == 0) {
            EXPECT_EQ(names_below(QStringLiteral("b")), names_before);
        }
    }
}

}  // namespace
}  // namespace quorlin
