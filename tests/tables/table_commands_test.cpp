/*
 * Drives showing a table and exporting the log, with scripted answers in place of a user. The
 * fixture ties one CompareState to a TableContext whose log is that of the fake view, so a line
 * put into the view turns up in the exported file. Answers and when_shown callbacks must be set up
 * before a command is called, because the command has finished with its dialogs by the time it
 * returns. Exports are checked byte by byte in a temporary tree, together with the mask and the
 * message boxes they leave.
 */
#include "tables/table_commands.h"

#include "engine/comparison_run.h"
#include "recent/recent_folders.h"
#include "support/fake_run_view.h"
#include "support/scripted_ui_services.h"
#include "support/temp_tree.h"
#include "support/when_shown.h"
#include "tables/export_options_dialog.h"
#include "tables/table_viewer.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::FakeRunView;
using testing::ScriptedUiServices;
using testing::TempTree;
using testing::when_shown;

class TableCommands : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree.valid()); }

    // A file that cannot be opened gives a marker instead of empty bytes, so a failed export shows
    // as such in the comparison.
    QByteArray read_all(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    TempTree tree;
    CompareState state;
    ScriptedUiServices ui;
    FakeRunView view;
    // Built from state and ui, so it is declared after them: members are initialised in order of
    // declaration. The lambdas reach the view through this, at the time they are called.
    TableContext ctx{state,
                     ui,
                     nullptr,
                     [this](const QString& line) { view.update_log(line); },
                     [this] { return view.log_text(); },
                     QString()};
};

TEST_F(TableCommands, ShowDuringARunShowsTheEntriesSoFarAndHoldsTheRun) {
    // Six files of 1 to 6 bytes on the left and an empty folder on the right: the complete run has
    // to end with six entries in only_left.
    for (int i = 1; i <= 6; ++i) {
        tree.file(QStringLiteral("a/f%1.txt").arg(i), QByteArray(i, 'x'));
    }
    tree.folder(QStringLiteral("b"));
    view.left_text = tree.path(QStringLiteral("a"));
    view.right_text = tree.path(QStringLiteral("b"));
    RecentFolders recent(tree.path(QStringLiteral("settings/quorlin.ini")));
    view.recent = &recent;
    RunContext run{state, view, ui};

    // Show, clicked at the fourth pass through a gate of the run.
    qsizetype entries_when_opened = -1;
    // The counts start at -1, which no open viewer gives, so a callback that does not run fails
    // the checks below.
    int viewer_rows = -1;
    QStringList viewer_paths;
    qsizetype entries_while_open = -1;
    int pumps_when_opened = -1;
    int pumps_while_open = -1;
    auto polls = std::make_shared<int>(0);
    ui.from_pump(1, [&, polls] {
        // The order of the two conditions matters: a pump in another mode ends the test early and
        // is not counted. For example, with Poll, another mode, Poll, Poll, Poll, the count
        // reaches 4 at the fifth pump.
        if (ui.pump_modes().back() != PumpMode::Poll || ++*polls != 4) {
            return false;
        }
        entries_when_opened = state.only_left.last();
        pumps_when_opened = ui.pump_count();
        // Set up before show_table, which returns only once the viewer is closed; the callback
        // itself has to close it, or the run would stay held.
        when_shown<TableViewer>([&](TableViewer& viewer) {
            viewer_rows = viewer.grid_rows();
            // Row 0 is the header, so the entries start at row 1 and a table of n entries has n +
            // 1 rows.
            for (int row = 1; row < viewer.grid_rows(); ++row) {
                viewer_paths << viewer.cell_text(row, 1);
            }
            entries_while_open = state.only_left.last();
            pumps_while_open = ui.pump_count();
            viewer.close_button()->click();
        });
        show_table(ctx, static_cast<int>(TableKind::OnlyLeft));
        return true;
    });
    run_comparison(run);

    ASSERT_GT(entries_when_opened, 0);
    // Fewer than six entries proves that the table was opened in the middle of the run; with all
    // six there, the later growth to 6 would show nothing.
    ASSERT_LT(entries_when_opened, 6);
    EXPECT_EQ(viewer_rows, entries_when_opened + 1);
    QStringList first_paths;
    for (qsizetype i = 1; i <= entries_when_opened; ++i) {
        // An entry is the path, then "&" and the size; section 0 is the path alone, which is what
        // column 1 shows.
        first_paths << state.only_left.at(i).section(u'&', 0, 0);
    }
    EXPECT_EQ(viewer_paths, first_paths);
    // While the viewer was open the run did not advance.
    EXPECT_EQ(entries_while_open, entries_when_opened);
    EXPECT_EQ(pumps_while_open, pumps_when_opened);
    // Once it closed the run went on to its end.
    EXPECT_EQ(state.only_left.last(), 6);
    EXPECT_FALSE(state.running);
}

TEST_F(TableCommands, WithTablesWritesTheTablesTickedInTheOptionsDialog) {
    add_entry(QStringLiteral("\\same&1&1"), state.identical);
    add_entry(QStringLiteral("\\left&2"), state.only_left);
    // This table stays unticked, so its entry must be missing from the file.
    add_entry(QStringLiteral("\\sizes&3&4"), state.size_diff);
    view.update_log(QStringLiteral("Done."));
    const QString path = tree.path(QStringLiteral("export.txt"));
    const QByteArray head = "12/22/26\r\nDone.\r\n";

    // Ticks the first and third boxes, unticks the last, and presses Ok.
    ui.answer_dialogs({path});
    when_shown<ExportOptionsDialog>([](ExportOptionsDialog& options) {
        options.findChild<QCheckBox*>(QStringLiteral("only_left_box"))->click();
        options.findChild<QCheckBox*>(QStringLiteral("identical_box"))->click();
        options.findChild<QCheckBox*>(QStringLiteral("size_and_content_box"))->click();
        options.findChild<QPushButton*>(QStringLiteral("ok_button"))->click();
    });
    export_with_tables(ctx);
    // The first and third boxes give 1 + 4 = 5. The file has the identical table first although
    // its box was clicked second: the order of the clicks does not count.
    EXPECT_EQ(state.export_mask, 5);
    EXPECT_EQ(read_all(path), head +
                                  "\r\n\r\nTable of identical paths:\r\n\\same\t1\t1\t\r\n"
                                  "\r\n\r\nTable of paths only left dir has:\r\n\\left\t2\t\r\n");

    // The close box: the tables of the last Ok, not the boxes just shown.
    ui.clear_records();
    // The file of the first export is still there. Yes answers the first of the two boxes; the
    // second one reports the success.
    ui.answer_boxes({MessageResult::Yes});
    ui.answer_dialogs({path});
    when_shown<ExportOptionsDialog>([](ExportOptionsDialog& options) {
        options.findChild<QCheckBox*>(QStringLiteral("only_right_box"))->click();
        options.close();
    });
    export_with_tables(ctx);
    EXPECT_EQ(state.export_mask, 5);
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].title, QStringLiteral("Success"));
    EXPECT_EQ(read_all(path), head +
                                  "\r\n\r\nTable of identical paths:\r\n\\same\t1\t1\t\r\n"
                                  "\r\n\r\nTable of paths only left dir has:\r\n\\left\t2\t\r\n");

    // Cancel: no save dialog, the file stays.
    ui.clear_records();
    when_shown<ExportOptionsDialog>([](ExportOptionsDialog& options) {
        options.findChild<QPushButton*>(QStringLiteral("cancel_button"))->click();
    });
    export_with_tables(ctx);
    // Unlike the close box, which left the 5 in place, Cancel overwrites the mask with -1.
    EXPECT_EQ(state.export_mask, -1);
    EXPECT_TRUE(ui.dialogs().empty());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, QStringLiteral("Log export canceled."));
    EXPECT_EQ(ui.boxes()[0].title, QStringLiteral("Cancel"));

    // Esc in the dialog is its Cancel: after an Ok, the export is still cancelled.
    state.export_mask = 5;
    ui.clear_records();
    when_shown<ExportOptionsDialog>([](ExportOptionsDialog& options) {
        QWidget* box = options.findChild<QCheckBox*>(QStringLiteral("only_right_box"));
        // The focus is on a check box, so Esc arrives at a child widget and has to find its way to
        // the dialog.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    export_with_tables(ctx);
    // The mask was put back to 5 before, so this -1 comes from Esc and is not left over from the
    // Cancel above.
    EXPECT_EQ(state.export_mask, -1);
    EXPECT_TRUE(ui.dialogs().empty());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, QStringLiteral("Log export canceled."));
}

TEST_F(TableCommands, WithoutTablesWritesTheLogAlone) {
    add_entry(QStringLiteral("\\left&2"), state.only_left);
    // 31 has all five low bits set. If this export looked at the mask, the only_left entry would
    // appear in the file.
    state.export_mask = 31;
    view.update_log(QStringLiteral("line"));
    const QString path = tree.path(QStringLiteral("plain.txt"));
    ui.answer_dialogs({path});
    export_without_tables(ctx);
    EXPECT_EQ(read_all(path), QByteArray("12/22/26\r\nline\r\n"));
}

}  // namespace
}  // namespace quorlin
