#include "engine/file_comparison.h"

#include "run_fixture.h"
#include "support/system_call_faults.h"
#include "support/unprivileged.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::RunFixture;

QString checking(qint64 done, qint64 length) {
    return QStringLiteral("Checking %1/%2 b...").arg(done).arg(length);
}

class FileComparison : public RunFixture {
protected:
    FileComparison() {
        // The probes run inside a run.
        state.running = true;
        // Each pump shows among the labels, so the order of labels and gates is visible.
        ui.set_before_pump([this] { view.statuses << QStringLiteral("pump"); });
    }

    // Compares two files of the given bytes; opened says whether the step opened them before
    // the comparison, or only asked for their status.
    ContentResult compare(const QByteArray& l, const QByteArray& r, qint64 block_size,
                          bool opened = false) {
        left(QStringLiteral("f"), l);
        right(QStringLiteral("f"), r);
        const QString left_path = left_root() + QStringLiteral("\\f");
        const QString right_path = right_root() + QStringLiteral("\\f");
        ProbedFile lf = opened ? open_file(state.file_system, left_path) : probe(left_path);
        ProbedFile rf = opened ? open_file(state.file_system, right_path) : probe(right_path);
        return same_content(ctx, lf, rf, block_size);
    }
    ContentResult content(ProbedFile l, ProbedFile r, qint64 block_size) {
        return same_content(ctx, l, r, block_size);
    }
    ProbedFile probe(const QString& path) const { return probe_file(state.file_system, path); }
    void clear() {
        view.calls.clear();
        view.statuses.clear();
        view.log.clear();
        ui.clear_records();
    }
};

TEST_F(FileComparison, NotesForMissingFiles) {
    left(QStringLiteral("ten"), "0123456789");
    left(QStringLiteral("empty"), "");
    right(QStringLiteral("empty"), "");
    const QString ten = left_root() + QStringLiteral("\\ten");
    const QString empty_left = left_root() + QStringLiteral("\\empty");
    const QString empty_right = right_root() + QStringLiteral("\\empty");
    const QString gone = left_root() + QStringLiteral("\\gone");
    const QString gone_too = right_root() + QStringLiteral("\\gone");
    const QString folder = left_root();
    const QString size_note = QStringLiteral(" doesn't exist; you shouldn't invoke get_size()");
    const QString pair_note = QStringLiteral(" doesn't exist; you shouldn't invoke sameSize()");

    EXPECT_EQ(get_size(ctx, ten), 10);
    EXPECT_EQ(get_size(ctx, gone), 0);
    EXPECT_EQ(get_size(ctx, folder), 0);
    EXPECT_EQ(view.log, QStringList({gone + size_note, folder + size_note}));

    view.log.clear();
    EXPECT_TRUE(same_size(ctx, empty_left, empty_right));
    EXPECT_FALSE(same_size(ctx, ten, empty_right));
    EXPECT_TRUE(view.log.isEmpty());
    EXPECT_FALSE(same_size(ctx, gone, gone_too));
    EXPECT_FALSE(same_size(ctx, ten, gone_too));
    EXPECT_EQ(view.log, QStringList({gone + pair_note, gone_too + pair_note}));

    view.log.clear();
    EXPECT_EQ(content(probe(gone), probe(gone_too), 4).outcome, ContentOutcome::Different);
    EXPECT_EQ(content(open_file(state.file_system, ten), probe(gone_too), 4).outcome,
              ContentOutcome::Different);
    EXPECT_EQ(view.log, QStringList({gone + pair_note, gone_too + pair_note}));
    EXPECT_EQ(ui.pump_count(), 0);

    // A name's line breaks never end the note's line: they are shown as their pictures.
    view.log.clear();
    EXPECT_EQ(get_size(ctx, gone + QStringLiteral("\r\nx")), 0);
    EXPECT_EQ(view.log, QStringList({gone + QStringLiteral("\u240d\u240ax") + size_note}));
}

TEST_F(FileComparison, LabelsAndGatesOfTheContentComparison) {
    struct Row {
        QByteArray left;
        QByteArray right;
        qint64 block_size;
        ContentOutcome outcome;
        QStringList calls;  // labels and pumps in their order
    };
    const QString pump = QStringLiteral("pump");
    const Row rows[] = {
        // Byte by byte.
        {"abc",
         "abd",
         1,
         ContentOutcome::Different,
         {checking(1, 3), pump, checking(2, 3), pump, checking(3, 3)}},
        {"xbc", "abc", 1, ContentOutcome::Different, {checking(1, 3)}},
        {"abcd",
         "abcd",
         1,
         ContentOutcome::Same,
         {checking(1, 4), pump, checking(2, 4), pump, checking(3, 4), pump, checking(4, 4), pump}},
        {"", "", 1, ContentOutcome::Same, {}},
        {"", "", 4, ContentOutcome::Same, {}},
        // In blocks of 4 bytes.
        {"0123456789",
         "0123456789",
         4,
         ContentOutcome::Same,
         {checking(4, 10), pump, checking(8, 10), pump, checking(10, 10), pump}},
        {"0123456789",
         "012345x789",
         4,
         ContentOutcome::Different,
         {checking(4, 10), pump, checking(7, 10)}},
        {"0123456789",
         "012345678x",
         4,
         ContentOutcome::Different,
         {checking(4, 10), pump, checking(8, 10), pump, checking(10, 10)}},
        {"0123456789", "x123456789", 4, ContentOutcome::Different, {checking(1, 10)}},
        // One block larger than the files.
        {"0123456789", "0123456789", 1 << 20, ContentOutcome::Same, {checking(10, 10), pump}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.left.toStdString() + " vs " + row.right.toStdString() + " in blocks of " +
                     std::to_string(row.block_size));
        clear();
        const ContentResult result = compare(row.left, row.right, row.block_size);
        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(view.statuses, row.calls);
        EXPECT_TRUE(view.log.isEmpty());
    }
}

TEST_F(FileComparison, EveryBlockSizeEndsWhereTheByteByByteComparisonEnds) {
    // For a difference at byte j of 13 the label ends at j + 1 whatever the block size, after one
    // gate for each whole block before the one that holds j.
    const QByteArray base = "abcdefghijklm";
    for (const qint64 block : {1, 2, 3, 5, 8, 13, 64}) {
        for (int j = 0; j < base.size(); ++j) {
            SCOPED_TRACE("block " + std::to_string(block) + ", difference at " + std::to_string(j));
            clear();
            QByteArray other = base;
            other[j] = '#';
            EXPECT_EQ(compare(base, other, block, j % 2 == 0).outcome, ContentOutcome::Different);
            EXPECT_EQ(view.status, checking(j + 1, 13));
            EXPECT_EQ(static_cast<qint64>(ui.pump_modes().size()), j / block);
        }
        clear();
        EXPECT_EQ(compare(base, base, block).outcome, ContentOutcome::Same);
        EXPECT_EQ(view.status, checking(13, 13));
        EXPECT_EQ(static_cast<qint64>(ui.pump_modes().size()), (13 + block - 1) / block);
    }
}

TEST_F(FileComparison, PauseAndStopDuringTheComparison) {
    // Paused at the second byte and resumed later: the comparison goes on and can end equal.
    at_poll(2, [this] { pause_resume(ctx); });
    at_wait(10, [this] { pause_resume(ctx); });
    EXPECT_EQ(compare("abcdef", "abcdef", 1).outcome, ContentOutcome::Same);
    EXPECT_EQ(view.log, QStringList({QStringLiteral("Comparing paused."),
                                     QStringLiteral("Comparing resumed.")}));
    EXPECT_EQ(view.status, checking(6, 6));

    // Stopped while paused: the stop is logged once, by the comparison.
    clear();
    at_poll(3, [this] { pause_resume(ctx); });
    at_wait(2, [this] { stop_run(ctx); });
    EXPECT_EQ(compare("abcdef", "abcdef", 1).outcome, ContentOutcome::CutShort);
    EXPECT_EQ(view.log, QStringList({QStringLiteral("Comparing paused."),
                                     QStringLiteral("Comparing stopped.")}));
    EXPECT_EQ(view.status, checking(3, 6));
    EXPECT_TRUE(state.stop_requested);
}

TEST_F(FileComparison, LengthThatChangedSinceTheSizeCheck) {
    left(QStringLiteral("f"), "0123456789");
    right(QStringLiteral("f"), "0123456789");
    ProbedFile l = probe(left_root() + QStringLiteral("\\f"));
    ProbedFile r = probe(right_root() + QStringLiteral("\\f"));
    ASSERT_TRUE(same_size(view, l, r));
    {
        QFile grow(tree.path(QStringLiteral("b/f")));
        ASSERT_TRUE(grow.open(QIODevice::Append));
        ASSERT_EQ(grow.write("01234"), 5);
    }
    const ContentResult result = same_content(ctx, l, r, 4);
    EXPECT_EQ(result.outcome, ContentOutcome::LengthChanged);
    EXPECT_EQ(result.left_length, 10);
    EXPECT_EQ(result.right_length, 15);
    EXPECT_EQ(view.log, QStringList({QStringLiteral("size of ") + l.path +
                                     QStringLiteral(": 10 vs size of ") + r.path +
                                     QStringLiteral(": 15 => different size but sameContent() is "
                                                    "invoked.")}));
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_TRUE(view.statuses.isEmpty());
    EXPECT_EQ(ui.pump_count(), 0);
}

TEST_F(FileComparison, FileGoneSinceTheSizeCheck) {
    left(QStringLiteral("f"), "0123456789");
    right(QStringLiteral("f"), "0123456789");
    ProbedFile l = probe(left_root() + QStringLiteral("\\f"));
    ProbedFile r = probe(right_root() + QStringLiteral("\\f"));
    ASSERT_TRUE(QFile::remove(tree.path(QStringLiteral("b/f"))));
    EXPECT_EQ(same_content(ctx, l, r, 4).outcome, ContentOutcome::Different);
    EXPECT_EQ(
        view.log,
        QStringList({r.path + QStringLiteral(" doesn't exist; you shouldn't invoke sameSize()")}));
}

TEST_F(FileComparison, FilesThatHoldFewerBytesThanTheirSizeSays) {
    // The files of /sys report a size of a page and hold a line.
    const QString enabled = QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled");
    const QString core_id = QStringLiteral("/sys/devices/system/cpu/cpu0/topology/core_id");
    QFile a(enabled);
    QFile b(core_id);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "no /sys files here";
    }
    const qint64 held = a.readAll().size();
    const qint64 other = b.readAll().size();
    const qint64 reported = open_file(state.file_system, enabled).status->size;
    ASSERT_GT(reported, held);

    // Both reads end at the same byte, every byte alike: the same bytes, for every block size.
    for (const qint64 block : {qint64{1}, qint64{8}, reported, qint64{1} << 20}) {
        SCOPED_TRACE(block);
        clear();
        ProbedFile l = open_file(state.file_system, enabled);
        ProbedFile r = open_file(state.file_system, enabled);
        EXPECT_EQ(content(std::move(l), std::move(r), block).outcome, ContentOutcome::Same);
        EXPECT_TRUE(view.log.isEmpty());
        EXPECT_EQ(view.status, checking(held, reported));
    }

    // Reads that end at different bytes are files of different length.
    ASSERT_NE(held, other);
    clear();
    const ContentResult result = content(probe(enabled), probe(core_id), 1 << 20);
    EXPECT_EQ(result.outcome, ContentOutcome::LengthChanged);
    EXPECT_EQ(view.log, QStringList({QStringLiteral("size of %1: %2 vs size of %3: %4 => different "
                                                    "size but sameContent() is invoked.")
                                         .arg(enabled)
                                         .arg(held)
                                         .arg(core_id)
                                         .arg(other)}));
}

TEST_F(FileComparison, BigPairChangedDuringAPauseIsReadAsItIsAfterThePause) {
    // Longer than a block: with helpers, the blocks after the first are read ahead.
    const QByteArray bytes(64, 'q');
    QByteArray changed = bytes;
    changed[50] = '#';
    at_poll(2, [this] { pause_resume(ctx); });
    at_wait(1, [this, &changed] {
        tree.file(QStringLiteral("b/f"), changed);
        pause_resume(ctx);
    });
    EXPECT_EQ(compare(bytes, bytes, 4, true).outcome, ContentOutcome::Different);
    EXPECT_EQ(view.status, checking(51, 64));
    EXPECT_EQ(view.log, QStringList({QStringLiteral("Comparing paused."),
                                     QStringLiteral("Comparing resumed.")}));
}

TEST_F(FileComparison, FilesOfTwoGibibytesAndMore) {
    // Sparse files: sized without reading, and compared up to the first difference.
    const qint64 big = (qint64{1} << 32) + 7;
    sparse_pair(big, 5000);
    ProbedFile l = open_file(state.file_system, left_root() + QStringLiteral("\\big"));
    ProbedFile r = open_file(state.file_system, right_root() + QStringLiteral("\\big"));
    EXPECT_EQ(get_size(view, l), big);
    EXPECT_TRUE(same_size(view, l, r));
    EXPECT_EQ(same_content(ctx, l, r, 4096).outcome, ContentOutcome::Different);
    EXPECT_EQ(view.status, checking(5001, big));
    EXPECT_EQ(ui.pump_count(), 1);
}

// What a run in the child leaves: the log, then the non-empty tables, one line each.
QByteArray outcome(const CompareState& state, const testing::FakeRunView& view) {
    QString out = view.log.join(u'\n') + u'\n';
    const char* names[] = {"only_left", "only_right", "identical", "content_diff", "size_diff"};
    for (int kind = 0; kind < kTableKindCount; ++kind) {
        for (const QString& entry : state.table(static_cast<TableKind>(kind))) {
            out += QLatin1String(names[kind]) + u' ' + entry + u'\n';
        }
    }
    out += QStringLiteral("counted %1 %2 %3 %4 examined %5\n")
               .arg(state.n_same)
               .arg(state.n_different)
               .arg(state.n_only_left)
               .arg(state.n_only_right)
               .arg(state.examined);
    return out.toUtf8();
}

// A read that fails with an I/O error, on either side and at any block, ends the comparison as
// a file that cannot be read: the pair is left out with the note naming the file.
TEST_F(FileComparison, ReadErrorLeavesThePairOut) {
    // Ten bytes in blocks of four: three blocks a side, the failure at the first or a later one.
    const struct {
        bool left_fails;
        int reads_before;  // reads of the failing side's file before the failure
    } rows[] = {{true, 0}, {false, 0}, {true, 1}, {false, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << (row.left_fails ? "left" : "right") << " after " << row.reads_before);
        clear();
        testing::SystemCallFaults faults;
        faults.only_reads_of(
            QFile::encodeName(tree.path(QString::fromLatin1(row.left_fails ? "a/f" : "b/f")))
                .toStdString());
        faults.fail(testing::SystemCallFaults::Call::Read, EIO, 1, row.reads_before);
        const ContentResult result = compare("0123456789", "0123456789", 4);
        EXPECT_EQ(result.outcome, ContentOutcome::Unreadable);
        const QString path = (row.left_fails ? left_root() : right_root()) + QStringLiteral("\\f");
        EXPECT_EQ(view.log,
                  QStringList{path + QStringLiteral(" cannot be read; the pair is left out.")});
        EXPECT_GT(faults.count(testing::SystemCallFaults::Call::Read), row.reads_before);
    }
}

TEST_F(FileComparison, ReadErrorOfAPairReadInOneBlockDuringARunLeavesThePairOut) {
    // The pair is read whole where its probe is taken, a helper's or the loop's: the note still
    // names the file that failed.
    for (const bool left_fails : {true, false}) {
        SCOPED_TRACE(left_fails);
        clear();
        left(QStringLiteral("f"), "0123456789");
        right(QStringLiteral("f"), "0123456789");
        left(QStringLiteral("g"), "abc");
        right(QStringLiteral("g"), "abc");
        view.ignore = false;
        testing::SystemCallFaults faults;
        faults.only_reads_of(
            QFile::encodeName(tree.path(QString::fromLatin1(left_fails ? "a/f" : "b/f")))
                .toStdString());
        faults.fail(testing::SystemCallFaults::Call::Read, EIO);
        run_comparison(ctx);
        const QString path = (left_fails ? left_root() : right_root()) + QStringLiteral("\\f");
        EXPECT_TRUE(
            view.log.contains(path + QStringLiteral(" cannot be read; the pair is left out.")))
            << view.log.join(u'\n').toStdString();
        EXPECT_TRUE(view.log.contains(QStringLiteral("\\g is identical.")));
        EXPECT_EQ(state.identical.last(), 1);
        EXPECT_EQ(state.n_same + state.n_different, 1);
        // The pair is recorded by its left path, whichever file failed.
        ASSERT_EQ(state.unread.size(), 1U);
        EXPECT_EQ(state.unread[0].kind, UnreadPath::Kind::Pair);
        EXPECT_EQ(state.unread[0].full_path, left_root() + QStringLiteral("\\f"));
    }
}

TEST_F(FileComparison, FileThatCannotBeReadIsLeftOut) {
    state.running = false;
    for (const char* side : {"b", "a"}) {
        SCOPED_TRACE(side);
        left(QStringLiteral("locked"), "0123456789");
        right(QStringLiteral("locked"), "0123456789");
        left(QStringLiteral("open"), "abc");
        right(QStringLiteral("open"), "abc");
        const QString locked = tree.path(QString::fromLatin1(side) + QStringLiteral("/locked"));
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
        // The unprivileged user must reach the tree (a temporary folder is private).
        ASSERT_EQ(::chmod(QFile::encodeName(tree.root()).constData(), 0755), 0);
        view.ignore = false;
        view.log.clear();
        const std::optional<QByteArray> out = testing::run_unprivileged([this] {
            run_comparison(ctx);
            return outcome(state, view);
        });
        ASSERT_TRUE(out.has_value()) << "the unprivileged run did not finish";
        const QString shown =
            (QString::fromLatin1(side) == QLatin1String("a") ? left_root() : right_root()) +
            QStringLiteral("\\locked");
        const QString text = QString::fromUtf8(*out);
        EXPECT_TRUE(
            text.contains(shown + QStringLiteral(" cannot be read; the pair is left out.\n")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("\\locked is"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\\open is identical.\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("identical \\open&3&3\n"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("&10"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("counted 1 0 0 0 examined 2\n")))
            << text.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0644), 0);
    }
}

}  // namespace
}  // namespace quorlin
