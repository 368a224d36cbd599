// Runs through the real main window, offscreen: Start, Pause, Stop, Reset and Exit pressed as a
// user presses them, with the comparison run of the engine behind Start.

#include "main_window/filters_dialog.h"
#include "main_window/log_view.h"
#include "main_window/run_log.h"
#include "main_window_fixture.h"
#include "support/qt_printers.h"
#include "support/shown_image.h"
#include "support/temp_tree.h"
#include "support/when_shown.h"
#include "support/worked_example.h"
#include "tables/export_options_dialog.h"
#include "tables/table_viewer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::when_shown;

// These tests drive the real main window through its widgets and check what a user would find
// afterwards: the log, the result tables, the boxes, the export and the window's state. Each test
// lays out folders in a temporary tree, types two of them into the form and presses Start, which
// returns only when the run has ended. Whatever has to happen in the middle of a run is therefore
// registered with ui_ beforehand, as a callback that the run's event pumps call. The dialogs work
// the same way: their handler is set up before the action that opens them.
class MainWindowRun : public testing::MainWindowFixture {
protected:
    // The base comes first, because show_form() and every find() after it work on the window of
    // the base fixture. The worked example then fills folders a and b, so a test that types other
    // folders never sees these files.
    void SetUp() override {
        MainWindowFixture::SetUp();
        show_form();
        testing::make_worked_example(tree_);
    }

    // Neither root ends in a separator. That is the form the log and the recent lists are compared
    // with, even where a test types the folder with a slash at its end.
    QString left_root() const { return tree_.path(QStringLiteral("a")); }
    QString right_root() const { return tree_.path(QStringLiteral("b")); }

    // setEditText() changes the typed text and adds nothing to the drop-down list. An entry found
    // in the list after a run was therefore put there by the run.
    void type_folders(const QString& left, const QString& right) {
        find<QComboBox>("left_folder_box")->setEditText(left);
        find<QComboBox>("right_folder_box")->setEditText(right);
    }
    // click() does nothing on a disabled button, so a press counts only if the window allows it at
    // that moment. For Start the call lasts as long as the run, including what callbacks do inside
    // it.
    void press(const char* button) { find<QPushButton>(button)->click(); }

    // The log lines, without their CR LF.
    QStringList log_lines() {
        // Splitting on the pair CR LF leaves a lone CR or LF inside its line. Text that ends in CR
        // LF yields one empty string too many: "A\r\nB\r\n" gives A, B and an empty one. Just that
        // one is dropped, so the blank line that closes the report stays, and an empty log gives
        // an empty list.
        QStringList lines = main_window().run_log().text().split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        return lines;
    }

    // The log lines of the normal end of a content run: "Done." and the report.
    static QStringList report_lines(int examined, int same, int different, int only_left,
                                    int only_right) {
        // These are ten lines, two of them empty, and tests that check the size of the log count
        // on ten.
        return {QStringLiteral("Done."),
                QString(),
                QStringLiteral("Report: "),
                QStringLiteral("# of pairs examined totally: %1").arg(examined),
                QStringLiteral("# of identical pairs: %1").arg(same),
                QStringLiteral("# of different pairs: %1").arg(different),
                QStringLiteral("# of files only left has: %1").arg(only_left),
                QStringLiteral("# of files only right has: %1").arg(only_right),
                QStringLiteral("----------"),
                QString()};
    }

    // The lines of the main loop of the worked example, in the order of the left list.
    QStringList worked_example_lines() const {
        QStringList lines;
        // The order in which a folder is listed is not fixed, so the expected order comes from the
        // list the run itself has built. For that reason this may be called only after the run.
        // The last branch stands for \sub\y.txt, with 5 bytes on the left and 7 on the right.
        for (const QString& path : state_.left_files) {
            if (path == QLatin1String("\\x.txt")) {
                lines << path + QStringLiteral(" is identical.");
            } else if (path == QLatin1String("\\z.txt")) {
                lines << path + QStringLiteral(" doesn't exist under ") + right_root() + u'.';
            } else {
                lines << path + QStringLiteral(" is different in size and content.");
            }
        }
        return lines;
    }

    // Runs action at the n-th pump that polls: the n-th pass through a gate.
    void at_poll(int n, std::function<void()> action) {
        // The count is shared because the callback is stored and called after at_poll() has
        // returned. Copies of the callback then go on with the same count.
        auto count = std::make_shared<int>(0);
        ui_.from_pump(1, [this, n, count, action = std::move(action)] {
            // The mode is tested first, so pumps of other kinds do not move the count. The count
            // goes up before the action runs and equals n just once. If the action starts a run of
            // its own, the polls of that inner run count on from n + 1 and cannot set the action
            // off again.
            if (ui_.pump_modes().back() != PumpMode::Poll || ++*count != n) {
                return false;
            }
            action();
            return true;
        });
    }

    // The framework builds a new fixture for every test, so files that one test adds do not show
    // up in another.
    testing::TempTree tree_;
};

TEST_F(MainWindowRun, WorkedExample) {
    // The slash at the end is typed on purpose: the checks on the recent list below expect the
    // root without it.
    type_folders(left_root() + u'/', right_root());
    // With the box unticked, file contents are read and equal pairs are logged as "is identical".
    // Tests that leave the box alone expect "has the same size" instead.
    find<QCheckBox>("ignore_content_box")->setChecked(false);
    // It starts as false, so the test also fails if no poll ever comes and the callback is never
    // run.
    bool running_seen = false;
    at_poll(1, [this, &running_seen] {
        running_seen = !find<QPushButton>("start_button")->isEnabled() &&
                       find<QPushButton>("stop_button")->isEnabled() &&
                       find<QPushButton>("pause_button")->isEnabled() &&
                       !find<QComboBox>("left_folder_box")->isEnabled() &&
                       !find<QCheckBox>("ignore_content_box")->isEnabled();
    });
    press("start_button");
    EXPECT_TRUE(running_seen);

    // The three files on the left are the pairs examined: x is identical, y is different and z has
    // no partner, so 1 + 1 + 1 = 3. The file w exists only on the right and is counted apart from
    // them.
    EXPECT_EQ(log_lines(), QStringList({QStringLiteral("Starting collecting files..."),
                                        QStringLiteral("Done. Start comparing...")}) +
                               worked_example_lines() + report_lines(3, 1, 1, 1, 1));
    // Entries are numbered from 1, so last() is also their count. An entry is the path followed by
    // its sizes, each after an "&": left then right for a pair, a single size for a file that one
    // side lacks.
    EXPECT_EQ(state_.identical.last(), 1);
    EXPECT_EQ(state_.identical.at(1), QStringLiteral("\\x.txt&10&10"));
    EXPECT_EQ(state_.only_left.at(1), QStringLiteral("\\z.txt&3"));
    EXPECT_EQ(state_.size_diff.at(1), QStringLiteral("\\sub\\y.txt&5&7"));
    EXPECT_EQ(state_.only_right.at(1), QStringLiteral("\\w.txt&4"));
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].title, QStringLiteral("Report"));

    // The recent lists hold the roots; the boxes keep what was typed.
    auto* left_folder_box = find<QComboBox>("left_folder_box");
    // findText() gives the position in the list, or -1 if the text is missing. Zero means the root
    // is the newest entry at the top.
    EXPECT_EQ(left_folder_box->findText(left_root()), 0);
    EXPECT_EQ(left_folder_box->currentText(), left_root() + u'/');
    EXPECT_EQ(find<QComboBox>("right_folder_box")->findText(right_root()), 0);

    // The common end.
    EXPECT_TRUE(find<QPushButton>("start_button")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("stop_button")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("pause_button")->isEnabled());
    EXPECT_TRUE(find<QCheckBox>("ignore_content_box")->isEnabled());
    // The value is back at 0, while the maximum still holds the 3 files on the left from the run
    // just ended.
    EXPECT_EQ(main_window().progress_value(), 0);
    EXPECT_EQ(main_window().progress_maximum(), 3);
    EXPECT_EQ(find<QLabel>("status_label")->text(), QString());
    EXPECT_FALSE(state_.running);
}

// At every gate of a run the log box, its lines and its bars, shows what painting it afresh draws:
// no repaint that the run's lines call for is left out.
TEST_F(MainWindowRun, TheLogBoxShowsTheRunAtEveryGate) {
    // Sixty pairs with long names make the log outgrow its box, so that the scroll bars change
    // during the run as well. With the three files of the worked example the left side has 63.
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("/many/a file with a long name, number %1.txt").arg(i);
        tree_.file(QStringLiteral("a") + name, QByteArrayLiteral("same"));
        tree_.file(QStringLiteral("b") + name, QByteArrayLiteral("same"));
    }
    type_folders(left_root(), right_root());
    auto* box = find<LogView>("log_box");
    int compared = 0;
    ui_.from_pump(1, [&] {
        if (ui_.pump_modes().back() != PumpMode::Poll) {
            return false;
        }
        // Handling one event may post another, as when a layout change asks for a repaint. Several
        // rounds let such followers arrive before the pictures are compared.
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
        }
        // The casts give all three elements the same pointer type, which the braced list of the
        // loop needs. The viewport holds the lines; the two bars are widgets that paint
        // themselves.
        for (QWidget* part : {box->viewport(), static_cast<QWidget*>(box->verticalScrollBar()),
                              static_cast<QWidget*>(box->horizontalScrollBar())}) {
            EXPECT_EQ(testing::shown_image(*part), testing::fresh_image(*part))
                << "pump " << ui_.pump_count();
        }
        ++compared;
        // Returning false keeps the callback in place for the next pump, so the whole run is
        // watched.
        return false;
    });
    press("start_button");
    // The comparisons sit in a callback, which would pass unnoticed if it were never called. This
    // count shows that it was, and the bar's range below shows that the text did outgrow the box.
    EXPECT_GT(compared, 60);
    EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
}

TEST_F(MainWindowRun, StatusLineShowsTheComparisonAtEveryPump) {
    type_folders(left_root(), right_root());
    find<QCheckBox>("ignore_content_box")->setChecked(false);
    QStringList shown;
    // Here no mode is asked for: the label is recorded at every pump, whatever its kind. The test
    // then looks for one text among them, so it does not depend on how many pumps a run has.
    ui_.from_pump(1, [this, &shown] {
        shown << find<QLabel>("status_label")->text();
        return false;
    });
    press("start_button");
    // The pump after the comparison of \x.txt sees its last label.
    EXPECT_TRUE(shown.contains(QStringLiteral("Checking 10/10 b...")))
        << shown.join(u'|').toStdString();
    EXPECT_EQ(find<QLabel>("status_label")->text(), QString());
}

// The second poll comes after the first pair is logged, and Pause is pressed there. A paused run
// pumps in WaitForEvent mode, which is how the second callback knows that the pause has begun and
// that Stop is now pressed from within it.
TEST_F(MainWindowRun, PauseThenStopWithTheButtons) {
    type_folders(left_root(), right_root());
    at_poll(2, [this] {
        press("pause_button");
        EXPECT_EQ(find<QPushButton>("pause_button")->text(), QStringLiteral("R&esume"));
    });
    ui_.from_pump(1, [this] {
        if (ui_.pump_modes().back() != PumpMode::WaitForEvent) {
            return false;
        }
        press("stop_button");
        return true;
    });
    press("start_button");
    const QStringList lines = log_lines();
    // Five lines are the two opening lines, one compared pair, and the two messages. The size is
    // asserted first so that mid(3) surely means the last two.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.mid(3), QStringList({QStringLiteral("Comparing paused."),
                                         QStringLiteral("Comparing stopped.")}));
    // The caption goes back to Pause although the paused flag, checked below, stays set after the
    // stop. The empty list of boxes shows that a stopped run gives no report.
    EXPECT_EQ(find<QPushButton>("pause_button")->text(), QStringLiteral("&Pause"));
    EXPECT_TRUE(ui_.boxes().empty());
    EXPECT_TRUE(state_.paused);
    EXPECT_TRUE(state_.stop_requested);
    EXPECT_TRUE(find<QPushButton>("start_button")->isEnabled());
}

TEST_F(MainWindowRun, ResetAndANewStartInsideARun) {
    type_folders(left_root(), right_root());
    tree_.file(QStringLiteral("c/only.txt"), "c");
    tree_.file(QStringLiteral("d/only.txt"), "c");
    QStringList before_reset;
    // Everything in this callback happens on the stack of the old run, which is still inside its
    // pump. Reset frees the Start button, and the second press runs a whole new comparison before
    // the old run gets control back.
    at_poll(2, [this, &before_reset] {
        before_reset = log_lines();
        press("reset_button");
        EXPECT_TRUE(find<QPushButton>("start_button")->isEnabled());
        type_folders(tree_.path(QStringLiteral("c")), tree_.path(QStringLiteral("d")));
        press("start_button");
        // The new run has already finished here, so the 1 is the old run, still waiting to unwind.
        // It reaches 0 once the outer press returns.
        EXPECT_EQ(main_window().runs_in_progress(), 1);
    });
    press("start_button");
    EXPECT_EQ(main_window().runs_in_progress(), 0);
    ASSERT_EQ(before_reset.size(), 3);
    // The newer run's lines follow the old run's, and nothing of the old run after them.
    EXPECT_EQ(log_lines().mid(3, 3),
              QStringList({QStringLiteral("Starting collecting files..."),
                           QStringLiteral("Done. Start comparing..."),
                           QStringLiteral("\\only.txt has the same size.")}));
    // Reset keeps the log: 3 lines of the old run, 3 of the new one up to its single pair, and the
    // 10 of its report. A line written by the old run after it resumes would make this 17 or more.
    EXPECT_EQ(log_lines().size(), 3 + 3 + 10);
    EXPECT_EQ(state_.identical.last(), 1);
    EXPECT_EQ(state_.identical.at(1), QStringLiteral("\\only.txt&1&1"));
    // The one box is the report of the new run; the old run ends without one.
    EXPECT_EQ(ui_.boxes().size(), 1u);
    EXPECT_TRUE(find<QPushButton>("start_button")->isEnabled());
}

TEST_F(MainWindowRun, ExitDuringARunClosesTheWindowOnceTheRunHasUnwound) {
    type_folders(left_root(), right_root());
    bool visible_after_exit = false;
    // The window is looked at straight after the trigger, while the run is still on the stack. It
    // has to stay visible then, and is hidden by the time the outer press returns.
    at_poll(2, [this, &visible_after_exit] {
        find<QAction>("exit_action")->trigger();
        visible_after_exit = main_window().isVisible();
    });
    press("start_button");
    EXPECT_TRUE(visible_after_exit) << "the window waits for the run";
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].title, QStringLiteral("Thank you"));
    EXPECT_EQ(log_lines().size(), 3) << "no line and no report after the exit";
    EXPECT_FALSE(state_.running);
    EXPECT_FALSE(main_window().isVisible());
}

// Rules given in the Filters dialog are in force from the next Start: what they name is neither
// read nor in any table, and the log counts it just before the main loop.
TEST_F(MainWindowRun, TheFiltersOfTheDialogLeaveOutWhatTheyNameFromTheNextStart) {
    // The file keep.txt is the one pair that should remain. Each side has a build folder with
    // different contents, the left also has a file ending in .o, and the right has a file whose
    // name starts with a dot.
    tree_.file(QStringLiteral("c/keep.txt"), "k");
    tree_.file(QStringLiteral("d/keep.txt"), "k");
    tree_.file(QStringLiteral("c/build/out.bin"), "x");
    tree_.file(QStringLiteral("c/note.o"), "o");
    tree_.file(QStringLiteral("d/build/deep/other.bin"), "y");
    tree_.file(QStringLiteral("d/.hidden"), "h");
    type_folders(tree_.path(QStringLiteral("c")), tree_.path(QStringLiteral("d")));
    // The handler is armed before the action is triggered, since it has to fill in and accept the
    // dialog while the trigger is being carried out. The two rules stand on a line each.
    when_shown<FiltersDialog>([](FiltersDialog& dialog) {
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("rules_box"))
            ->setPlainText(QStringLiteral("build/\n*.o"));
        dialog.findChild<QPushButton*>(QStringLiteral("ok_button"))->click();
    });
    find<QAction>("filters_action")->trigger();
    press("start_button");

    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 4);
    // A left-out folder counts once and its contents not at all: on the right,
    // build/deep/other.bin adds nothing to "0 files and 1 folder".
    EXPECT_EQ(lines.mid(0, 4),
              QStringList({QStringLiteral("Starting collecting files..."),
                           QStringLiteral("Left out by the filters: 1 file and 1 folder on the "
                                          "left, 0 files and 1 folder on the right."),
                           QStringLiteral("Done. Start comparing..."),
                           QStringLiteral("\\keep.txt has the same size.")}));
    EXPECT_EQ(state_.left_files.last(), 1);
    // Only keep.txt is listed on the right. So .hidden is absent too, yet it is not among the
    // files the log counts as left out by the filters.
    EXPECT_EQ(state_.right_files.last(), 1);
    EXPECT_TRUE(state_.only_left.empty());
    EXPECT_TRUE(state_.only_right.empty());
    EXPECT_EQ(state_.identical.last(), 1);
    EXPECT_EQ(state_.n_only_right, 0);
}

// Names may hold CR, LF and TAB. Where a name is shown (the log, the viewer, the export) each
// control character is its picture, so a name is one line, one row and one field; the files are
// still reached by their real names.
TEST_F(MainWindowRun, FileNamesCannotForgeLinesRowsOrColumns) {
    const QString forged = QStringLiteral(
        "notes.txt is identical.\r\nDone.\r\n\r\nReport: \r\n# of pairs examined totally: 1\r\n"
        "# of identical pairs: 1\r\n----------");
    // Its "\" is a character of the name, held as U+F05C.
    const QString right_only = QStringLiteral("r\t77\r\n\\s\t1");
    // In an entry the backslash separates folders. A backslash that belongs to the name is held as
    // another character, so the name is not split into a folder and a file.
    const QString right_only_held = QStringLiteral("r\t77\r\n\uf05cs\t1");
    // Both files have 4 bytes but different ones, which makes the pair different in content only
    // and lets the entry end in &4&4.
    tree_.file(QStringLiteral("c/") + forged, "AAAA");
    tree_.file(QStringLiteral("d/") + forged, "BBBB");
    tree_.file(QStringLiteral("d/") + right_only, "12");
    type_folders(tree_.path(QStringLiteral("c")), tree_.path(QStringLiteral("d")));
    find<QCheckBox>("ignore_content_box")->setChecked(false);
    press("start_button");

    // The picture of a control character is U+2400 plus its code: TAB, 09, becomes U+2409, and CR,
    // 0D, becomes U+240D. The escape takes exactly four digits, so the D of "Done" stays a letter.
    const QString shown_forged = QStringLiteral(
        "\\notes.txt is identical.\u240d\u240aDone.\u240d\u240a\u240d\u240aReport: \u240d\u240a"
        "# of pairs examined totally: 1\u240d\u240a# of identical pairs: 1\u240d\u240a----------");
    const QString shown_right_only = QStringLiteral("\\r\u240977\u240d\u240a\uf05cs\u24091");
    EXPECT_EQ(log_lines(),
              QStringList({QStringLiteral("Starting collecting files..."),
                           QStringLiteral("Done. Start comparing..."),
                           shown_forged + QStringLiteral(" is different in content only.")}) +
                  report_lines(1, 0, 1, 0, 1));
    // The entries keep the real names.
    EXPECT_EQ(state_.content_diff.last(), 1);
    EXPECT_EQ(state_.content_diff.at(1), u'\\' + forged + QStringLiteral("&4&4"));
    EXPECT_EQ(state_.only_right.last(), 1);
    EXPECT_EQ(state_.only_right.at(1), u'\\' + right_only_held + QStringLiteral("&2"));

    // The viewer: one row, its fields as the entry has them.
    struct Shown {
        int kind;
        QStringList row;
    };
    const Shown tables[] = {
        {static_cast<int>(TableKind::OnlyRight), {shown_right_only, QStringLiteral("2")}},
        {static_cast<int>(TableKind::ContentOnly),
         {shown_forged, QStringLiteral("4"), QStringLiteral("4")}},
    };
    for (const Shown& t : tables) {
        SCOPED_TRACE(t.kind);
        // The value -1 cannot be a row count, so a viewer that never opened fails the check below.
        int rows = -1;
        QStringList cells;
        when_shown<TableViewer>([&](TableViewer& viewer) {
            rows = viewer.grid_rows();
            // Row 0 and column 0 are not part of the entry. One entry therefore gives a grid of 2
            // rows, with its fields in row 1 from column 1 on.
            for (int column = 1; column < viewer.grid_cols(); ++column) {
                cells << viewer.cell_text(1, column);
            }
            viewer.close_button()->click();
        });
        // The position in the selector is the numeric value of the table kind.
        find<QComboBox>("table_selector")->setCurrentIndex(t.kind);
        press("show_button");
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(cells, t.row);
    }

    // The export: the log as the window shows it, and one line of fields for each entry.
    const QString path = tree_.path(QStringLiteral("export.txt"));
    // The path is the prepared answer to the file dialog. It lies beside the compared folders, not
    // in them.
    ui_.answer_dialogs({path});
    when_shown<ExportOptionsDialog>([](ExportOptionsDialog& options) {
        for (const char* name : {"only_left_box", "only_right_box", "identical_box",
                                 "content_only_box", "size_and_content_box"}) {
            options.findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(true);
        }
        options.findChild<QPushButton*>(QStringLiteral("ok_button"))->click();
    });
    find<QAction>("with_tables_action")->trigger();
    QFile exported(path);
    // The file is opened without text mode, so its CR LF pairs reach the comparison unchanged.
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // In a table every field is followed by a TAB, the last one too, and each entry ends with CR
    // LF. A table without entries has "No entries." and no line end. The tables come in this fixed
    // order, whatever the order in which the boxes were ticked.
    const QString expected = ui_.short_date_value + QStringLiteral("\r\n") +
                             main_window().run_log().text() +
                             QStringLiteral(
                                 "\r\n\r\nTable of identical paths:\r\nNo entries."
                                 "\r\n\r\nTable of paths only left dir has:\r\nNo entries."
                                 "\r\n\r\nTable of paths only right dir has:\r\n") +
                             shown_right_only +
                             QStringLiteral(
                                 "\t2\t\r\n"
                                 "\r\n\r\nTable of paths different in content only:\r\n") +
                             shown_forged +
                             QStringLiteral(
                                 "\t4\t4\t\r\n"
                                 "\r\n\r\nTable of paths different in size and content:\r\n"
                                 "No entries.");
    EXPECT_EQ(QString::fromUtf8(exported.readAll()), expected);
}

// The paths of a run come folder after folder; a folder whose name holds a control character is
// shown wherever it comes among plain ones, and a plain one after it as it is.
TEST_F(MainWindowRun, EachFolderOfTheLogIsShownAsItsOwnNameNeeds) {
    for (const char* side : {"c/", "d/"}) {
        // The folder with a TAB in its name has plain folders on both sides, so a treatment
        // carried over from one folder to the next would show in one of them.
        for (const char* file : {"top.txt", "a/f", "b\tc/g", "e/h"}) {
            tree_.file(QLatin1String(side) + QLatin1String(file), "same");
        }
    }
    type_folders(tree_.path(QStringLiteral("c")), tree_.path(QStringLiteral("d")));
    find<QCheckBox>("ignore_content_box")->setChecked(false);
    press("start_button");

    QStringList paths = log_lines().filter(QStringLiteral(" is identical."));
    // The order of the listing may differ between file systems, so the lines are sorted before
    // they are compared.
    paths.sort();
    EXPECT_EQ(paths, QStringList({QStringLiteral("\\a\\f is identical."),
                                  QStringLiteral("\\b\u2409c\\g is identical."),
                                  QStringLiteral("\\e\\h is identical."),
                                  QStringLiteral("\\top.txt is identical.")}));
}

// A name may hold "&", and its bytes need not be UTF-8. The viewer shows such a pair whole, with
// its sizes in their own columns, and the export writes the "&" as it is; a byte that is no UTF-8
// shows as its mark, never as the valid name it might be taken for.
TEST_F(MainWindowRun, AmpersandsAndBytesThatAreNoUtf8ShowAndExportAsTheNamesHaveThem) {
    tree_.folder(QStringLiteral("c"));
    tree_.folder(QStringLiteral("d"));
    tree_.native_file("c/Tom & Jerry.txt", "AAAA");
    tree_.native_file("d/Tom & Jerry.txt", "BBBB");
    // The byte FF occurs in no valid UTF-8. The third name holds EF BF BD, the valid encoding of
    // U+FFFD, which is what decoders commonly put in place of a bad byte. Both names are on the
    // left, so they would look the same if FF were decoded that way.
    tree_.native_file("c/bad\xffx", "1");
    tree_.native_file("d/bad\xffx", "1");
    tree_.native_file("c/bad\xef\xbf\xbdx", "22");
    type_folders(tree_.path(QStringLiteral("c")), tree_.path(QStringLiteral("d")));
    find<QCheckBox>("ignore_content_box")->setChecked(false);
    press("start_button");

    // The bad byte appears as the mark U+2426 followed by its value in two hex digits, here FF.
    const QString marked = QString::fromUtf16(u"\\bad\u2426FFx");
    const QString valid = QString::fromUtf16(u"\\bad\ufffdx");
    const QStringList lines = log_lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("\\Tom & Jerry.txt is different in content only.")));
    EXPECT_TRUE(lines.contains(marked + QStringLiteral(" is identical.")));
    EXPECT_TRUE(lines.contains(valid + QStringLiteral(" doesn't exist under ") +
                               tree_.path(QStringLiteral("d")) + u'.'));

    struct Shown {
        TableKind kind;
        QStringList row;
    };
    // The separator of an entry also occurs in the first name: \Tom & Jerry.txt&4&4 must still
    // give three cells, with the name whole and the sizes taken from the end.
    const Shown tables[] = {
        {TableKind::ContentOnly, {QStringLiteral("\\Tom & Jerry.txt"), "4", "4"}},
        {TableKind::Identical, {marked, "1", "1"}},
        {TableKind::OnlyLeft, {valid, "2"}},
    };
    for (const Shown& t : tables) {
        SCOPED_TRACE(static_cast<int>(t.kind));
        QStringList cells;
        when_shown<TableViewer>([&](TableViewer& viewer) {
            for (int column = 1; column < viewer.grid_cols(); ++column) {
                cells << viewer.cell_text(1, column);
            }
            viewer.close_button()->click();
        });
        find<QComboBox>("table_selector")->setCurrentIndex(static_cast<int>(t.kind));
        press("show_button");
        EXPECT_EQ(cells, t.row);
    }
    EXPECT_FALSE(main_window().run_log().text().contains(QStringLiteral("doens't")));

    const QString path = tree_.path(QStringLiteral("export.txt"));
    ui_.answer_dialogs({path});
    when_shown<ExportOptionsDialog>([](ExportOptionsDialog& options) {
        for (const char* name : {"only_left_box", "identical_box", "content_only_box"}) {
            options.findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(true);
        }
        // Unticked explicitly, so that the export ends with the content-only table. The expected
        // text has no table for the files only the right side has.
        options.findChild<QCheckBox*>(QStringLiteral("size_and_content_box"))->setChecked(false);
        options.findChild<QPushButton*>(QStringLiteral("ok_button"))->click();
    });
    find<QAction>("with_tables_action")->trigger();
    QFile exported(path);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // The comparison is made on bytes, to pin down the UTF-8 that is written. The literal is
    // broken after \xa6 because a hex escape takes all the hex digits that follow, and would
    // swallow the FF.
    const QByteArray expected =
        (ui_.short_date_value + QStringLiteral("\r\n") + main_window().run_log().text()).toUtf8() +
        "\r\n\r\nTable of identical paths:\r\n\\bad\xe2\x90\xa6"
        "FFx\t1\t1\t\r\n"
        "\r\n\r\nTable of paths only left dir has:\r\n\\bad\xef\xbf\xbdx\t2\t\r\n"
        "\r\n\r\nTable of paths different in content only:\r\n\\Tom & Jerry.txt\t4\t4\t\r\n";
    EXPECT_EQ(exported.readAll(), expected);
}

}  // namespace
}  // namespace quorlin
