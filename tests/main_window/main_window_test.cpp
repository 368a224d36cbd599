/*
 * Drives the application's main window from the outside, through its named widgets, its menus and
 * key events, and compares what the window, the shared run state and the scripted user interface
 * show afterwards. The plain tests reuse one fixture under several suite names, while the derived
 * fixtures add a scripted run, two folders for a real comparison, or a folder tree for drops and
 * name completion. Clicking Start runs the comparison on the call stack, so a test reaches into a
 * run by registering actions with ui_ for a given pump before it clicks. When the click returns,
 * the run has unwound and the final state can be read. Folders and recent entries that start-up is
 * to read have to be in place before the window is first asked for.
 */
#include "main_window/main_window.h"

#include "main_window/app_icon.h"
#include "main_window/folder_completer.h"
#include "main_window/log_view.h"
#include "main_window/run_log.h"
#include "main_window_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <sys/stat.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace quorlin {
namespace {

using testing::MainWindowFixture;

// Reads the entries by index, so text typed into the edit field does not show up here. That lets a
// test check a box's list and its current text apart from each other.
QStringList items(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i) {
        list << box->itemText(i);
    }
    return list;
}

// The order counts: a name's position is the number selected_table() returns for it, so "Paths
// only right has" is 1 and the last name, selected at start-up, is 4.
const QStringList kTableNames = {
    QStringLiteral("Paths only left has"),
    QStringLiteral("Paths only right has"),
    QStringLiteral("Paths that are identical"),
    QStringLiteral("Paths that are different in content only"),
    QStringLiteral("Paths that are different in size and content"),
};

using MainWindowStartUp = MainWindowFixture;

// The push buttons: their names, their captions and the key their tooltips name ("" for none).
struct Button {
    // Object name by which find() looks the button up.
    const char* name;
    // Compared with text(), which returns the caption with its ampersand, so the mark for the
    // access key belongs in the string.
    const char* caption;
    // Matched against the end of the tooltip. This is why Show's entry runs on past the key to the
    // tooltip's last words.
    const char* key;
};
// Read by the caption test and by the tooltip test, so a changed caption or key is entered once
// here. Start and Show both mark the S, an overlap that
// SharedAccessKeyPressesTheFirstEnabledButton covers.
const Button kButtons[] = {
    {"left_browse_button", "...", ""},     {"right_browse_button", "...", ""},
    {"start_button", "&Start", "(Alt+S)"}, {"stop_button", "S&top", "(Alt+T)"},
    {"pause_button", "&Pause", "(Alt+P)"}, {"clear_log_button", "&Clear Log", "(Alt+C)"},
    {"reset_button", "&Reset", "(Alt+R)"}, {"show_button", "&Show", "(Alt+S) during a run"},
};

TEST_F(MainWindowStartUp, ControlsAndMenusCarryTheirNamesAndCaptions) {
    for (const Button& b : kButtons) {
        QPushButton* button = find<QPushButton>(b.name);
        // ASSERT ends the test here if the lookup gave nothing, before the pointer is used on the
        // next line.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
    }
    EXPECT_EQ(find<QCheckBox>("ignore_content_box")->text(), QStringLiteral("&Ignore Content"));
    EXPECT_EQ(find<QGroupBox>("folder_frame")->title(), QStringLiteral("Dir"));
    EXPECT_EQ(find<QGroupBox>("status_frame")->title(), QStringLiteral("Status"));
    EXPECT_EQ(find<QGroupBox>("log_frame")->title(), QStringLiteral("Log"));
    // The folder boxes lie in the "Dir" frame, the status line in the "Status" frame.
    EXPECT_EQ(find<QComboBox>("left_folder_box")->parentWidget(), find<QGroupBox>("folder_frame"));
    EXPECT_EQ(find<QComboBox>("right_folder_box")->parentWidget(), find<QGroupBox>("folder_frame"));
    EXPECT_EQ(find<QLabel>("status_label")->parentWidget(), find<QGroupBox>("status_frame"));
    // Other tests put text into these boxes with setEditText(), which works only on an editable
    // combo box.
    for (const char* name : {"left_folder_box", "right_folder_box", "table_selector"}) {
        EXPECT_TRUE(find<QComboBox>(name)->isEditable()) << name;
    }
    find<LogView>("log_box");
    find<QProgressBar>("progress_bar");
    find<QWidget>("dark_line");
    find<QWidget>("light_line");
    EXPECT_EQ(main_window().windowTitle(), QStringLiteral("Quorlin"));

    struct Item {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    };
    // Caption and shortcut are checked apart, because the ampersand gives the key inside an open
    // menu while the shortcut works with the menu closed. For Exit the two are x and Ctrl+E.
    for (const Item& item : std::vector<Item>{
             {"with_tables_action", "&With Tables", QKeySequence(Qt::CTRL | Qt::Key_W)},
             {"without_tables_action", "With&out Tables", QKeySequence(Qt::CTRL | Qt::Key_O)},
             {"filters_action", "&Filters...", QKeySequence(Qt::CTRL | Qt::Key_F)},
             {"exit_action", "&Exit", QKeySequence(Qt::CTRL | Qt::Key_E)},
             {"about_action", "&About", QKeySequence(Qt::CTRL | Qt::Key_A)}}) {
        QAction* action = find<QAction>(item.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(item.caption)) << item.name;
        EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
    }
    auto* file_menu = find<QMenu>("file_menu");
    auto* export_log_menu = find<QMenu>("export_log_menu");
    auto* help_menu = find<QMenu>("help_menu");
    EXPECT_EQ(file_menu->title(), QStringLiteral("&File"));
    EXPECT_EQ(export_log_menu->title(), QStringLiteral("Export &Log"));
    EXPECT_EQ(help_menu->title(), QStringLiteral("&Help"));
    // File holds Export Log, Filters, a separator and Exit, in this order.
    const QList<QAction*> file_items = file_menu->actions();
    // The size has to be settled first, since the lines below index entries 0 to 3.
    ASSERT_EQ(file_items.size(), 4);
    // A submenu sits in its parent as an action, so the entry is recognised by the menu it opens.
    EXPECT_EQ(file_items[0]->menu(), export_log_menu);
    EXPECT_EQ(file_items[1], find<QAction>("filters_action"));
    EXPECT_TRUE(file_items[2]->isSeparator());
    EXPECT_EQ(file_items[3], find<QAction>("exit_action"));
    // Comparing lists of pointers checks the order as well as the identity: the menu must hold the
    // same action objects that find() returns by name.
    EXPECT_EQ(export_log_menu->actions(),
              (QList<QAction*>{find<QAction>("with_tables_action"),
                               find<QAction>("without_tables_action")}));
    EXPECT_EQ(help_menu->actions(), QList<QAction*>{find<QAction>("about_action")});
}

// The seeds and the old state values are put in place before main_window() is called, because the
// start-up under test has to read the former and clear the latter.
TEST_F(MainWindowStartUp, IdleWithDefaultFoldersAndRecentLists) {
    // A hand-edited store with a gap: the lists show the taken slots in slot order.
    seed(QStringLiteral("left"), QStringLiteral("dir1"), QStringLiteral("/data/one"));
    // Slot dir2 is left out on purpose of the check below: the left list must come out as two
    // entries, without a blank one for the missing slot and without stopping at it.
    seed(QStringLiteral("left"), QStringLiteral("dir3"), QStringLiteral("/data/three"));
    seed(QStringLiteral("right"), QStringLiteral("dir1"), QStringLiteral("/backup/one"));
    seed(QStringLiteral("right"), QStringLiteral("dir2"), QStringLiteral("/backup/two"));
    // Whatever the state held before, start-up resets it.
    state_.running = true;
    state_.n_same = 7;
    state_.left_root = QStringLiteral("/old");
    // Kept for comparison, because start-up must raise this number while it clears the other
    // fields.
    const auto generation = state_.generation;

    MainWindow& window = main_window();

    const QString home = QDir::homePath();
    // The separator is added only when it is missing, so a home of "/" stays "/" and does not
    // become "//", while "/home/u" becomes "/home/u/".
    const QString expected_default = home.endsWith(u'/') ? home : home + u'/';
    EXPECT_EQ(MainWindow::default_folder(), expected_default);
    EXPECT_EQ(window.left_folder_text(), expected_default);
    EXPECT_EQ(window.right_folder_text(), expected_default);
    EXPECT_EQ(items(find<QComboBox>("left_folder_box")),
              (QStringList{QStringLiteral("/data/one"), QStringLiteral("/data/three")}));
    EXPECT_EQ(items(find<QComboBox>("right_folder_box")),
              (QStringList{QStringLiteral("/backup/one"), QStringLiteral("/backup/two")}));

    // All five names are offered and the last one, index 4, is selected. Index, text and
    // selected_table() are checked separately because the text of an editable box can differ from
    // the selected item.
    auto* table_selector = find<QComboBox>("table_selector");
    EXPECT_EQ(items(table_selector), kTableNames);
    EXPECT_EQ(table_selector->currentIndex(), 4);
    EXPECT_EQ(table_selector->currentText(),
              QStringLiteral("Paths that are different in size and content"));
    EXPECT_EQ(window.selected_table(), 4);

    EXPECT_TRUE(find<QCheckBox>("ignore_content_box")->isChecked());
    EXPECT_TRUE(window.ignore_content());
    EXPECT_EQ(window.run_log().text(), QString());
    EXPECT_EQ(find<QLabel>("status_label")->text(), QString());
    EXPECT_EQ(window.progress_minimum(), 0);
    // The idle range is 0 to 1 and not 0 to 0, so a value of 0 stands for an empty bar.
    EXPECT_EQ(window.progress_maximum(), 1);
    EXPECT_EQ(window.progress_value(), 0);
    EXPECT_EQ(find<QProgressBar>("progress_bar")->value(), 0);

    // Clear Log, Reset, Show and the table selector belong to the idle set too.
    // RunningStateAndCommonEnd shows that they also stay enabled during a run.
    for (const char* name : {"start_button", "left_folder_box", "right_folder_box",
                             "left_browse_button", "right_browse_button", "ignore_content_box",
                             "clear_log_button", "reset_button", "show_button", "table_selector"}) {
        EXPECT_TRUE(find<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(find<QWidget>("stop_button")->isEnabled());
    EXPECT_FALSE(find<QWidget>("pause_button")->isEnabled());

    EXPECT_FALSE(state_.running);
    EXPECT_EQ(state_.n_same, 0);
    EXPECT_EQ(state_.left_root, QString());
    // Only growth is required, not a particular step, so the test holds however often start-up
    // resets the state.
    EXPECT_GT(state_.generation, generation);
    EXPECT_FALSE(window.closing());
    // Start-up must not have shown a message box.
    EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(MainWindowStartUp, DrawsItsOwnIcon) {
    const QIcon icon = app_icon();
    // Stops the test before an empty icon is turned into an image.
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage();
    // The pixel reads below at (16, 16) and (0, 0) need an image of this size.
    ASSERT_EQ(image.size(), QSize(32, 32));
    // Opaque in the middle, transparent in the rounded-off corner.
    EXPECT_EQ(qAlpha(image.pixel(16, 16)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_FALSE(main_window().windowIcon().isNull());
}

using MainWindowReset = MainWindowFixture;

// First moves the controls and the state fields it checks away from idle, then presses Reset and
// checks each group. The log, the recent lists and the Pause caption are the things that must
// survive.
TEST_F(MainWindowReset, ReturnsControlsAndStateToIdleAndKeepsLogAndLists) {
    seed(QStringLiteral("left"), QStringLiteral("dir1"), QStringLiteral("/data/one"));
    MainWindow& window = main_window();
    auto* left_folder_box = find<QComboBox>("left_folder_box");
    auto* right_folder_box = find<QComboBox>("right_folder_box");
    auto* table_selector = find<QComboBox>("table_selector");
    auto* ignore_content_box = find<QCheckBox>("ignore_content_box");

    // Disables Start, the folder controls and the tick box, so that finding them enabled after the
    // click is the work of Reset.
    window.enter_running_state();
    // Changes the edit text only. The seeded entry stays in the list, which is how the text can be
    // emptied below while the list is kept.
    left_folder_box->setEditText(QStringLiteral("/somewhere"));
    right_folder_box->setEditText(QStringLiteral("/elsewhere"));
    ignore_content_box->setChecked(false);
    // Item 4 stays selected but other text is typed over it.
    table_selector->setEditText(QStringLiteral("typed"));
    window.set_status(QStringLiteral("Checking 3/9 b..."));
    window.set_progress_maximum(9);
    window.set_progress_value(3);
    window.set_pause_caption(QStringLiteral("R&esume"));
    window.update_log(QStringLiteral("a line"));
    // Set by hand, since no run is on the stack in this test. It checks that Reset clears the
    // fields, and the unwinding of a live run is left to the tests with a run.
    state_.running = true;
    state_.paused = true;
    // One entry makes last() differ from 0, so the expectation of 0 afterwards shows that the
    // table was emptied.
    add_entry(QStringLiteral("\\x&1&1"), state_.identical);
    const auto generation = state_.generation;

    find<QPushButton>("reset_button")->click();

    EXPECT_EQ(left_folder_box->currentText(), QString());
    EXPECT_EQ(right_folder_box->currentText(), QString());
    EXPECT_EQ(items(left_folder_box), QStringList{QStringLiteral("/data/one")});
    EXPECT_EQ(table_selector->currentIndex(), 4);
    // The index was 4 before the click as well, so it is the text that shows Reset putting the
    // item's name back over "typed".
    EXPECT_EQ(table_selector->currentText(), kTableNames[4]);
    EXPECT_TRUE(ignore_content_box->isChecked());
    EXPECT_EQ(find<QLabel>("status_label")->text(), QString());
    EXPECT_EQ(window.progress_minimum(), 0);
    EXPECT_EQ(window.progress_maximum(), 1);
    EXPECT_EQ(window.progress_value(), 0);
    for (const char* name : {"start_button", "left_folder_box", "right_folder_box",
                             "left_browse_button", "right_browse_button", "ignore_content_box"}) {
        EXPECT_TRUE(find<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(find<QWidget>("stop_button")->isEnabled());
    EXPECT_FALSE(find<QWidget>("pause_button")->isEnabled());
    // Reset leaves the log and the Pause caption alone.
    EXPECT_EQ(window.run_log().text(), QStringLiteral("a line\r\n"));
    // No caption change is part of Reset, and the next test of the common end expects the same of
    // leave_running_state().
    EXPECT_EQ(find<QPushButton>("pause_button")->text(), QStringLiteral("R&esume"));

    EXPECT_FALSE(state_.running);
    EXPECT_FALSE(state_.paused);
    EXPECT_EQ(state_.identical.last(), 0);
    // The number must rise, not return to a start value: an older run still on the stack can then
    // tell that the state is no longer the one it began with.
    EXPECT_GT(state_.generation, generation);
}

using MainWindowBrowse = MainWindowFixture;

// Each case presses a browse button with a scripted answer. The box must then hold the answer up
// to and including its last separator, of either kind: "C:\data\sub\file.txt" gives
// "C:\data\sub\", and "file.txt", which has no separator, gives an empty text.
TEST_F(MainWindowBrowse, PutsTheChosenFilesFolderIntoTheBox) {
    struct Case {
        const char* button;
        // An empty optional is a cancelled dialog, which must leave the typed text as it was.
        std::optional<QString> answer;
        const char* box;
        QString expected;
        const char* title;
    };
    const QString before = QStringLiteral("/as/typed/");
    const std::vector<Case> cases = {
        {"left_browse_button", QStringLiteral("/home/u/data/sub/file.txt"), "left_folder_box",
         QStringLiteral("/home/u/data/sub/"), "Open First Path"},
        {"right_browse_button", QStringLiteral("/x.bin"), "right_folder_box", QStringLiteral("/"),
         "Open Second Path"},
        {"left_browse_button", std::nullopt, "left_folder_box", before, "Open First Path"},
        {"right_browse_button", std::nullopt, "right_folder_box", before, "Open Second Path"},
        {"left_browse_button", QStringLiteral("C:\\data\\sub\\file.txt"), "left_folder_box",
         QStringLiteral("C:\\data\\sub\\"), "Open First Path"},
        {"right_browse_button", QStringLiteral("D:\\x.bin"), "right_folder_box",
         QStringLiteral("D:\\"), "Open Second Path"},
        {"left_browse_button", QStringLiteral("file.txt"), "left_folder_box", QString(),
         "Open First Path"},
    };
    seed(QStringLiteral("left"), QStringLiteral("dir1"), QStringLiteral("/data/one"));
    seed(QStringLiteral("right"), QStringLiteral("dir1"), QStringLiteral("/backup/one"));
    // The dialog is expected to open in this folder, whatever the box holds at the time.
    ui_.program_folder_value = QStringLiteral("/opt/quorlin/bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("(cancelled)")).toStdString());
        auto* box = find<QComboBox>(c.box);
        // Taken before the click to show that choosing a folder changes the text alone and adds no
        // recent entry.
        const QStringList list = items(box);
        // Gives each case the same known text, so a cancelled dialog can be told from one whose
        // answer was written into the box.
        box->setEditText(before);
        // Drops the dialogs recorded by earlier cases, because the check below expects one dialog
        // for this click.
        ui_.clear_records();
        ui_.answer_dialogs({c.answer});
        // The save dialog may have left other settings behind.
        ui_.file_dialog().options = 0;
        // Set to the opposite of what is expected below, so the check passes only if the browse
        // handler sets the value itself on each use.
        ui_.file_dialog().cancel_error = false;

        find<QPushButton>(c.button)->click();

        // front() on an empty list is undefined, hence ASSERT and not EXPECT.
        ASSERT_EQ(ui_.dialogs().size(), 1u);
        const auto& dialog = ui_.dialogs().front();
        EXPECT_FALSE(dialog.save);
        EXPECT_TRUE(dialog.settings.cancel_error);
        EXPECT_EQ(dialog.settings.title, QString::fromLatin1(c.title));
        EXPECT_EQ(dialog.settings.options, 4096);
        EXPECT_EQ(dialog.settings.filter, QStringLiteral("All Files (*.*)|*.*"));
        EXPECT_EQ(dialog.settings.initial_folder, QStringLiteral("/opt/quorlin/bin"));
        EXPECT_EQ(box->currentText(), c.expected);
        EXPECT_EQ(items(box), list);
        // Cancelling counts as an ordinary answer, so it must not bring up a message either.
        EXPECT_TRUE(ui_.boxes().empty());
    }
}

using MainWindowBoxes = MainWindowFixture;

TEST_F(MainWindowBoxes, AboutShowsTheTwentyOneLines) {
    find<QAction>("about_action")->trigger();
    ASSERT_EQ(ui_.boxes().size(), 1u);
    const auto& box = ui_.boxes().front();
    EXPECT_EQ(box.title, QStringLiteral("Help"));
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    // Twenty line ends separate 21 lines. Counting the CR and LF characters by themselves as well
    // shows that each belongs to a pair, since a lone one would raise its own count above 20.
    EXPECT_EQ(box.text.count(QStringLiteral("\r\n")), 20);
    EXPECT_EQ(box.text.count(u'\r'), 20);
    EXPECT_EQ(box.text.count(u'\n'), 20);
    const QStringList lines = box.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 21);
    // The blank lines between the paragraphs count towards the 21.
    EXPECT_EQ(lines.count(QString()), 5);
    EXPECT_EQ(lines[0],
              QStringLiteral("This application compares contents of two folders of your choice."));
    EXPECT_EQ(lines[7], QStringLiteral("5. paths that are different in size and content"));
    EXPECT_EQ(lines[8], QString());
    EXPECT_EQ(lines[11],
              QStringLiteral("size are probably the same, given they have same file name."));
    EXPECT_EQ(lines[13],
              QStringLiteral("This application doesn't really have any practical use; its"));
    EXPECT_EQ(lines[15],
              QStringLiteral("two folders. He copies his folder to a CD but later on, the "));
    EXPECT_EQ(lines[16], QStringLiteral("folder may have been updated..."));
    EXPECT_EQ(lines[20], QStringLiteral("written by Tamsel"));
}

// Compares the two ways to close while no run is on the stack: the Exit action first shows its
// thanks with the window still open, and the title bar path closes without a box.
TEST_F(MainWindowBoxes, ExitThanksBeforeClosingAndTheTitleBarCloseDoesNot) {
    show_form();
    bool open_while_thanking = false;
    // The callback runs while the box is up, which is the one moment to see whether the window is
    // still open. After trigger() returns it is already closed.
    ui_.on_next_box([&] { open_while_thanking = main_window().isVisible(); });
    find<QAction>("exit_action")->trigger();
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].text, QStringLiteral("Thank you for using Quorlin."));
    EXPECT_EQ(ui_.boxes()[0].title, QStringLiteral("Thank you"));
    EXPECT_EQ(ui_.boxes()[0].icon, MessageIcon::Information);
    EXPECT_EQ(ui_.boxes()[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(open_while_thanking);
    EXPECT_FALSE(main_window().isVisible());

    // A fresh window closed from its title bar says nothing.
    main_window_.reset();
    show_form();
    // Forgets the thanks from the first half, so the empty list at the end speaks for the second
    // window alone.
    ui_.clear_records();
    // close() returns true when the window accepted the close event. With a run on the stack the
    // same call returns false.
    EXPECT_TRUE(main_window().close());
    EXPECT_FALSE(main_window().isVisible());
    EXPECT_TRUE(ui_.boxes().empty());
}

// A run stands in for the comparison run: it passes a gate (one pump) at a time and leaves at the
// first gate after the window began to close, as the real run does.
class MainWindowDuringARun : public MainWindowFixture {
protected:
    // Calls the base set-up first and shows the window before the run command is installed. The
    // visibility checks in these tests need a window that was on screen.
    void SetUp() override {
        MainWindowFixture::SetUp();
        show_form();
        // The click on Start calls this function and waits for it to return. A test may install
        // another command in its place before clicking.
        main_window().set_run_command([this](RunContext& ctx) {
            ++runs_started_;
            // The bound ends the loop even if closing() stays false, so a failed close shows up as
            // a wrong pump count and not as a hang.
            for (int gate = 0; gate < 20; ++gate) {
                ctx.ui.pump();
                // Recorded after the pump and before the closing check. A close asked for during
                // this pump therefore still leaves an entry, which must be true because the window
                // stays open until the run has gone.
                open_at_gates_.push_back(main_window().isVisible());
                if (ctx.view.closing()) {
                    return;
                }
            }
        });
    }

    // Counts entries into the run command, nested ones included.
    int runs_started_ = 0;
    // One entry per finished gate, in the order in which the pumps return. With nested runs this
    // differs from the order in which they began.
    std::vector<bool> open_at_gates_;
};

// Closing while a run is on the stack must be put off, since the run still uses the window. The
// close is refused but remembered, the run sees closing() and returns, and the window then closes
// by itself.
TEST_F(MainWindowDuringARun, TitleBarCloseWaitsForTheRunToUnwind) {
    bool closing_seen = false;
    int runs_seen = 0;
    // These values are read inside the pump because afterwards the run has unwound and
    // runs_in_progress() is back to 0.
    ui_.at_pump(3, [&] {
        EXPECT_FALSE(main_window().close());  // refused while the run is on the stack
        closing_seen = main_window().closing();
        runs_seen = main_window().runs_in_progress();
    });
    // click() is synchronous: it returns after the run and the put-off close are done, so the
    // checks below need no waiting.
    find<QPushButton>("start_button")->click();

    EXPECT_TRUE(closing_seen);
    EXPECT_EQ(runs_seen, 1);
    EXPECT_EQ(ui_.pump_count(), 3);  // the run left at its next gate
    EXPECT_EQ(open_at_gates_, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(main_window().isVisible());
    EXPECT_EQ(main_window().runs_in_progress(), 0);
    EXPECT_TRUE(ui_.boxes().empty());
}

// Exit during a run shows its thanks at once, but the window itself goes only when the run has
// left.
TEST_F(MainWindowDuringARun, ExitThanksThenClosesOnceTheRunHasUnwound) {
    bool open_while_thanking = false;
    ui_.at_pump(2, [&] {
        // Registered inside the pump, right before the action that brings up the box.
        ui_.on_next_box([&] { open_while_thanking = main_window().isVisible(); });
        find<QAction>("exit_action")->trigger();
        // The thanks have been given by now, yet the close is still waiting for the run on the
        // stack.
        EXPECT_TRUE(main_window().isVisible());
    });
    find<QPushButton>("start_button")->click();

    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].title, QStringLiteral("Thank you"));
    EXPECT_TRUE(open_while_thanking);
    EXPECT_EQ(ui_.pump_count(), 2);
    EXPECT_FALSE(main_window().isVisible());
}

// Starts a second run from within a pump of the first, so two runs lie on the stack at once. A
// close asked for by then must wait until the count of running runs has fallen to 0, not merely
// until the inner one has returned.
TEST_F(MainWindowDuringARun, ResetAndANewStartInsideARunCloseOnlyAfterBothUnwound) {
    int runs_in_inner = 0;
    ui_.at_pump(2, [&] {
        const auto generation = state_.generation;
        // The scripted run does not touch this field, so it is set by hand to give Reset something
        // to clear.
        state_.running = true;
        find<QPushButton>("reset_button")->click();
        EXPECT_GT(state_.generation, generation);
        EXPECT_FALSE(state_.running);
        // A click on a disabled button does nothing, so without this check a failure of Reset to
        // enable Start would appear as puzzling pump counts. ASSERT leaves only this lambda.
        ASSERT_TRUE(find<QPushButton>("start_button")->isEnabled());
        find<QPushButton>("start_button")->click();  // runs to its end before this pump returns
    });
    ui_.at_pump(4, [&] {
        // Pump 4 lies in the inner run, so both runs are counted at this moment.
        runs_in_inner = main_window().runs_in_progress();
        main_window().close();
    });
    find<QPushButton>("start_button")->click();

    EXPECT_EQ(runs_started_, 2);
    EXPECT_EQ(runs_in_inner, 2);
    // Pumps 1 and 2 belong to the outer run, 3 and 4 to the inner one, which the close at pump 4
    // ends; the outer run then leaves as its pump 2 returns.
    EXPECT_EQ(ui_.pump_count(), 4);
    // The entries come in the order pump 1, 3, 4 and then 2, because pump 2 returns only after the
    // inner run has ended. The last true is the outer run finding the window still open after the
    // inner one has gone.
    EXPECT_EQ(open_at_gates_, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(main_window().isVisible());
    EXPECT_EQ(main_window().runs_in_progress(), 0);
}

// The run works on the very objects the fixture holds, not on copies. Otherwise what a run changes
// could not be seen from state_ and ui_.
TEST_F(MainWindowDuringARun, StartHandsTheRunTheSharedObjects) {
    bool same = false;
    main_window().set_run_command([&](RunContext& ctx) {
        // The window is converted to its RunView base before the addresses are compared, as the
        // base part of an object need not lie at the object's own address.
        same = &ctx.state == &state_ && &ctx.view == static_cast<RunView*>(&main_window()) &&
               &ctx.ui == &ui_ && main_window().runs_in_progress() == 1;
        ctx.view.update_log(QStringLiteral("from the run"));
    });
    find<QPushButton>("start_button")->click();
    EXPECT_TRUE(same);
    EXPECT_EQ(main_window().run_log().text(), QStringLiteral("from the run\r\n"));
    EXPECT_EQ(main_window().runs_in_progress(), 0);
    EXPECT_TRUE(main_window().isVisible());
}

// During a run the window notes a new progress value at once but draws it at the next pump, so the
// test compares both sides of a pump.
TEST_F(MainWindowDuringARun, ProgressBarShowsTheValueOfEveryLookAndTheEndsOwn) {
    auto* progress_bar = find<QProgressBar>("progress_bar");
    std::vector<int> shown;
    main_window().set_run_command([&](RunContext& ctx) {
        ctx.view.set_progress_maximum(4);
        for (int i = 1; i <= 4; ++i) {
            ctx.view.set_progress_value(i);
            // The window's own value is already i here, while the bar is read only after the pump
            // that follows.
            EXPECT_EQ(main_window().progress_value(), i);
            ctx.ui.pump();
            shown.push_back(progress_bar->value());
        }
        // Set after the last pump of the run, so no pump is left to carry it to the bar. The end
        // of the run has to do that.
        ctx.view.set_progress_value(3);
    });
    find<QPushButton>("start_button")->click();
    // Values 1 to 4 of a range of 4 are expected as quarters of the bar's own maximum, so the bar
    // keeps a scale apart from progress_maximum().
    EXPECT_EQ(shown, (std::vector<int>{progress_bar->maximum() / 4, progress_bar->maximum() / 2,
                                       progress_bar->maximum() * 3 / 4, progress_bar->maximum()}));
    // The last value set reaches the bar when the run ends.
    EXPECT_EQ(progress_bar->value(), progress_bar->maximum() * 3 / 4);
    main_window().set_progress_value(1);  // outside a run at once
    EXPECT_EQ(progress_bar->value(), progress_bar->maximum() / 4);
}

// Qt does not support exceptions passing through its event handling, so the Start handler has to
// catch them. It shows the exception's text in an error box.
TEST_F(MainWindowDuringARun, NothingARunThrowsLeavesTheHandler) {
    main_window().set_run_command([](RunContext&) { throw std::runtime_error("out of luck"); });
    find<QPushButton>("start_button")->click();
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].text, QStringLiteral("out of luck"));
    EXPECT_EQ(ui_.boxes()[0].icon, MessageIcon::Error);
    // The count must fall on the way out through an exception too. If it stayed at 1, the window
    // would go on refusing to close, which the close() below would show.
    EXPECT_EQ(main_window().runs_in_progress(), 0);
    EXPECT_TRUE(main_window().close());
}

using MainWindowRunView = MainWindowFixture;

// Calls the functions a run uses on the window directly, without a run, and checks which controls
// they switch and what they leave as it is.
TEST_F(MainWindowRunView, RunningStateAndCommonEnd) {
    MainWindow& window = main_window();
    // The value is set to 3 first so that the 0 expected after enter_running_state() is a change.
    window.set_progress_maximum(4);
    window.set_progress_value(3);
    window.enter_running_state();
    for (const char* name : {"start_button", "left_folder_box", "right_folder_box",
                             "left_browse_button", "right_browse_button", "ignore_content_box"}) {
        EXPECT_FALSE(find<QWidget>(name)->isEnabled()) << name;
    }
    // Stop and Pause come on, and the rest of this group stays on, since the log, Reset and the
    // tables can be used while a run goes on.
    for (const char* name : {"stop_button", "pause_button", "clear_log_button", "reset_button",
                             "show_button", "table_selector"}) {
        EXPECT_TRUE(find<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(find<QAction>("exit_action")->isEnabled());
    EXPECT_EQ(window.progress_value(), 0);

    // The range of 4 set before entering the running state is still in force, so 3 of 4 puts the
    // bar at 7500 and its text at 75%. Outside a run the bar follows at once.
    window.set_progress_value(3);
    EXPECT_EQ(find<QProgressBar>("progress_bar")->value(), 7500);  // three quarters of the bar
    EXPECT_EQ(find<QProgressBar>("progress_bar")->text(), QStringLiteral("75%"));
    window.set_status(QStringLiteral("Checking 1234567/9999999 b..."));
    auto* status_label = find<QLabel>("status_label");
    EXPECT_EQ(status_label->text(), QStringLiteral("Checking 1234567/9999999 b..."));
    // A label that kept its old width after the change from a short text to this long one would
    // cut it off.
    EXPECT_GE(status_label->width(),
              status_label->sizeHint().width());  // the label sizes itself to its text
    window.set_pause_caption(QStringLiteral("R&esume"));
    EXPECT_EQ(find<QPushButton>("pause_button")->text(), QStringLiteral("R&esume"));

    auto* table_selector = find<QComboBox>("table_selector");
    // Selector and tick are moved away from their defaults so that the checks at the end can tell
    // "left alone" from "reset".
    table_selector->setCurrentIndex(1);
    find<QCheckBox>("ignore_content_box")->setChecked(false);
    window.leave_running_state();
    for (const char* name : {"start_button", "left_folder_box", "right_folder_box",
                             "left_browse_button", "right_browse_button", "ignore_content_box"}) {
        EXPECT_TRUE(find<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(find<QWidget>("stop_button")->isEnabled());
    EXPECT_FALSE(find<QWidget>("pause_button")->isEnabled());
    EXPECT_EQ(window.progress_value(), 0);
    EXPECT_EQ(status_label->text(), QString());
    // The common end leaves the selector, the tick and the caption as they are.
    EXPECT_EQ(table_selector->currentIndex(), 1);
    EXPECT_FALSE(window.ignore_content());
    EXPECT_EQ(find<QPushButton>("pause_button")->text(), QStringLiteral("R&esume"));
}

// A maximum of 0 is what a run over no files could set, and dividing by it to scale the bar must
// not happen. The bar is expected to be empty at 0%.
TEST_F(MainWindowRunView, EmptyProgressRangeShowsAnEmptyBar) {
    main_window().set_progress_maximum(0);
    main_window().set_progress_value(0);
    auto* progress_bar = find<QProgressBar>("progress_bar");
    // Qt draws a busy bar for a range of 0 to 0; the window never asks for one.
    EXPECT_LT(progress_bar->minimum(), progress_bar->maximum());
    EXPECT_EQ(progress_bar->value(), 0);
    EXPECT_EQ(progress_bar->text(), QStringLiteral("0%"));
    // The window reports the range it was given, while the bar keeps a range of its own that is
    // not empty.
    EXPECT_EQ(main_window().progress_maximum(), 0);
}

// The typed left text ends in a separator and the recorded entry does not. If reloading the list
// selected the entry or overwrote the text, the difference would show.
TEST_F(MainWindowRunView, ReloadingTheRecentListsKeepsTheTypedTexts) {
    MainWindow& window = main_window();
    find<QComboBox>("left_folder_box")->setEditText(QStringLiteral("/typed/left/"));
    find<QComboBox>("right_folder_box")->setEditText(QStringLiteral("/typed/right"));
    // Writes to the store alone. The boxes show the new entry after reload_recent_lists() has read
    // it back.
    ASSERT_TRUE(recent_->record_recent(QStringLiteral("left"), QStringLiteral("/typed/left")));
    ASSERT_TRUE(recent_->record_recent(QStringLiteral("right"), QStringLiteral("/typed/right")));
    window.reload_recent_lists();
    EXPECT_EQ(items(find<QComboBox>("left_folder_box")),
              QStringList{QStringLiteral("/typed/left")});
    EXPECT_EQ(items(find<QComboBox>("right_folder_box")),
              QStringList{QStringLiteral("/typed/right")});
    EXPECT_EQ(window.left_folder_text(), QStringLiteral("/typed/left/"));
    EXPECT_EQ(window.right_folder_text(), QStringLiteral("/typed/right"));
}

TEST_F(MainWindowRunView, SelectedTableFollowsTheSelectorsText) {
    auto* table_selector = find<QComboBox>("table_selector");
    // Picking an item also writes its name into the edit field, so here index and text agree.
    table_selector->setCurrentIndex(2);
    EXPECT_EQ(main_window().selected_table(), 2);
    // Only the text changes, and the result must be 1, the position of the typed name in
    // kTableNames, and not the 2 picked before.
    table_selector->setEditText(QStringLiteral("Paths only right has"));
    EXPECT_EQ(main_window().selected_table(), 1);
    table_selector->setEditText(QStringLiteral("paths only right has"));  // exact text only
    EXPECT_EQ(main_window().selected_table(), -1);
    table_selector->setEditText(QString());
    // An empty text matches no table name and gives -1 just as an unknown one does, so a caller
    // has to allow for -1 before using the result as an index.
    EXPECT_EQ(main_window().selected_table(), -1);
}

TEST_F(MainWindowRunView, LogLinesReachTheBoxAtEveryPumpAndStopAfterTheWindowIsGone) {
    MainWindow& window = main_window();
    window.update_log(QStringLiteral("one"));
    ui_.pump();
    // toPlainText() gives each line end as "\n", while run_log().text() keeps the "\r\n" that
    // update_log() adds.
    EXPECT_EQ(find<LogView>("log_box")->toPlainText(), QStringLiteral("one\n"));
    // Destroys the window while ui_ lives on, so a pump callback left registered would now reach
    // into a deleted object.
    main_window_.reset();
    ui_.pump();  // the window's hook is gone with it
    // Getting this far is the whole check: the pump above must find nothing of the old window to
    // call.
    SUCCEED();
}

TEST_F(MainWindowRunView, TheExportKeepsTheLineEndsTheLogHolds) {
    // What the user pasted keeps its lone LF and CR; U+2028 in a line handed over stays a
    // character of that line.
    find<LogView>("log_box")->insert(QStringLiteral("pasted\nline\rend "));
    // Handed over without a pump after it, so the export below must include a line that no pump
    // has brought into the box.
    main_window().update_log(QStringLiteral("a\u2028b"));
    const QString target = dir_.filePath(QStringLiteral("log.txt"));
    // The answer is queued before the action runs, because the action asks for the file name while
    // it is being triggered.
    ui_.answer_dialogs({target});
    find<QAction>("without_tables_action")->trigger();
    QFile file(target);
    // Opened without QIODevice::Text, so no line end is translated and the lone LF and CR can be
    // seen as they were written.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("12/22/26\r\npasted\nline\rend a\u2028b\r\n"));
}

TEST_F(MainWindowRunView, ExportWritesTheLogAsTheBoxHoldsIt) {
    testing::TempTree tree;
    ASSERT_TRUE(tree.valid());
    MainWindow& window = main_window();
    window.update_log(QStringLiteral("Starting collecting files..."));
    // Characters outside ASCII, so that the byte comparison below also settles the encoding of the
    // file.
    window.update_log(QString::fromUtf8(u8"\\naïve\\日本語.txt is identical."));
    ui_.pump();  // the caret goes to the end before anyone types
    auto* box = find<LogView>("log_box");
    // A lone LF inside and no line end after "note". Both must reach the file unchanged, with
    // nothing appended.
    box->insert(QStringLiteral("typed\nnote"));
    const QString path = tree.path(QStringLiteral("log.txt"));
    ui_.answer_dialogs({path});
    find<QAction>("without_tables_action")->trigger();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A char8_t array holds UTF-8 whatever the compiler's own character set for plain literals is.
    const char8_t expected[] =
        u8"12/22/26\r\nStarting collecting files...\r\n\\naïve\\日本語.txt is identical.\r\n"
        u8"typed\nnote";
    // Bytes are compared, not decoded text, so a byte order mark or another encoding would be
    // noticed. The 1 taken off sizeof is the terminating zero of the literal.
    EXPECT_EQ(file.readAll(),
              QByteArray(reinterpret_cast<const char*>(expected), sizeof expected - 1));
}

// The name of the control that owns a focus widget (a combo box's line edit belongs to its box).
QString control_name(QWidget* widget) {
    // Climbs from the widget to the first one that is a combo box or has a name. The unnamed line
    // edit of left_folder_box is passed over and the box's name returned. For nullptr the loop
    // does not start, and the result is empty.
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) != nullptr || !w->objectName().isEmpty()) {
            return w->objectName();
        }
    }
    return QString();
}

using MainWindowKeyboard = MainWindowFixture;

// Walks the focus with real Tab keys, idle and during a run, and compares the names met on the
// way.
TEST_F(MainWindowKeyboard, TabFollowsTheReadingOrder) {
    show_form();
    EXPECT_EQ(control_name(QApplication::focusWidget()), QStringLiteral("left_folder_box"));
    // The focus widget is fetched anew for each key, since the key before it has moved the focus.
    // The names do not include the control the walk starts from.
    const auto walk = [&](int steps) {
        QStringList names;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << control_name(QApplication::focusWidget());
        }
        return names;
    };
    // Idle: Stop and Pause are disabled and skipped; the log box passes Tab on.
    EXPECT_EQ(walk(11),
              (QStringList{"left_browse_button", "right_folder_box", "right_browse_button",
                           "start_button", "clear_log_button", "reset_button", "ignore_content_box",
                           "log_box", "table_selector", "show_button", "left_folder_box"}));
    // While a run goes on only the enabled controls take the focus.
    main_window().enter_running_state();
    // Entering the running state disables left_folder_box, where the idle walk ended, so the
    // second walk gets a defined start. Seven steps bring it back to Stop.
    find<QWidget>("stop_button")->setFocus();
    EXPECT_EQ(walk(7), (QStringList{"pause_button", "clear_log_button", "reset_button", "log_box",
                                    "table_selector", "show_button", "stop_button"}));
}

// Sends keys to the control with the focus and checks that they reach the window's menus and
// buttons instead of being used up as text editing.
TEST_F(MainWindowKeyboard, AccessKeysAndShortcutsWorkFromTheBoxes) {
    show_form();
    auto* left_folder_box = find<QComboBox>("left_folder_box");
    ASSERT_EQ(control_name(QApplication::focusWidget()), QStringLiteral("left_folder_box"));

    // Ctrl+A opens About even from a text box, where it would otherwise select everything.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // Checked without waiting, as a menu shortcut triggers its action while the key event is
    // handled.
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].title, QStringLiteral("Help"));

    // Alt+R is Reset: it empties the folder box.
    ASSERT_FALSE(left_folder_box->currentText().isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    // A button pressed by its access key goes through Qt's animated click, which fires after a
    // short delay, so the result has to be waited for.
    EXPECT_TRUE(testing::wait_until([&] { return left_folder_box->currentText().isEmpty(); }));

    // Alt+I unticks Ignore Content.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(testing::wait_until([&] { return !main_window().ignore_content(); }));

    // Ctrl+E from the log box is Exit.
    find<QWidget>("log_box")->setFocus();
    // Tried from the log box because it is a different text control from the folder boxes, with
    // key handling of its own.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(ui_.boxes().size(), 2u);
    EXPECT_EQ(ui_.boxes()[1].title, QStringLiteral("Thank you"));
    EXPECT_FALSE(main_window().isVisible());
}

// Qt treats a key shared by two enabled buttons as ambiguous and by itself moves the focus without
// clicking. The window must therefore decide, and the two message texts tell which button it
// pressed.
TEST_F(MainWindowKeyboard, SharedAccessKeyPressesTheFirstEnabledButton) {
    show_form();
    // Start and Show share Alt+S. While idle it presses Start, whose first check fails on an
    // empty left box; during a run Start is disabled and it presses Show, which finds no entries.
    find<QComboBox>("left_folder_box")->setEditText(QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(testing::wait_until([&] { return ui_.boxes().size() == 1; }));
    EXPECT_EQ(ui_.boxes()[0].text, QStringLiteral("Left path cannot be blank."));

    // Disables Start, which leaves Show as the one enabled button with Alt+S.
    main_window().enter_running_state();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    // The count goes to 2 because the box from Start is still recorded. Index 1 is the new one.
    ASSERT_TRUE(testing::wait_until([&] { return ui_.boxes().size() == 2; }));
    EXPECT_EQ(ui_.boxes()[1].text, QStringLiteral("No entries in current table."));
}

// Start, Pause, Stop, Reset and Exit on the real window, driving the real comparison run.
class MainWindowRealRun : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(left_.valid() && right_.valid());
        // The same three names with the same five bytes on both sides, so a complete run finds
        // three identical pairs.
        for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
            left_.file(QString::fromLatin1(name), "12345");
            right_.file(QString::fromLatin1(name), "12345");
        }
        show_form();
        // The left text ends in a separator and the right one does not. The checks on the recorded
        // root rely on this difference.
        find<QComboBox>("left_folder_box")->setEditText(left_.root() + u'/');
        find<QComboBox>("right_folder_box")->setEditText(right_.root());
    }

    // Runs action at the n-th pump that handles input (the scans only repaint).
    void at_gate_pump(int n, const std::function<void()>& action) {
        // The counter is shared through a pointer, so it lives as long as the registered callback,
        // which runs after this function has returned.
        auto seen = std::make_shared<int>(0);
        ui_.from_pump(1, [this, n, seen, action] {
            // The paint test comes first, so such a pump does not advance the counter. For n = 2
            // the first pump with input makes it 1 and returns false, and the second makes it 2
            // and runs the action.
            if (ui_.pump_modes().back() == PumpMode::PaintOnly || ++*seen < n) {
                return false;
            }
            action();
            // True is returned once the action has run, and false above asks to be called again at
            // the next pump. During the action the callback is still registered.
            return true;
        });
    }

    // Counts by title, so a test can look for one kind of box without depending on others shown in
    // between.
    int boxes_titled(const QString& title) const {
        int count = 0;
        for (const auto& box : ui_.boxes()) {
            count += box.title == title ? 1 : 0;
        }
        return count;
    }

    testing::TempTree left_;
    testing::TempTree right_;
};

// Pause is clicked at the first pump with input and Stop at the third. That the third arrives at
// all shows that a paused run goes on pumping, without which Resume and Stop could not be clicked.
TEST_F(MainWindowRealRun, PauseAndStopFromTheButtons) {
    bool log_in_place = false;
    // The result is kept in a variable because the log grows after this moment and the state can
    // no longer be seen at the end.
    at_gate_pump(1, [&] {
        // The lines of the run so far are in the box as soon as the pump begins.
        log_in_place = !main_window().run_log().has_pending() &&
                       find<LogView>("log_box")->toPlainText().startsWith(QStringLiteral(
                           "Starting collecting files...\nDone. Start comparing..."));
        find<QPushButton>("pause_button")->click();
    });
    at_gate_pump(3, [&] {
        // Checked while the run is held, since the caption is back to "&Pause" when the run has
        // ended.
        EXPECT_EQ(find<QPushButton>("pause_button")->text(), QStringLiteral("R&esume"));
        find<QPushButton>("stop_button")->click();
    });
    find<QPushButton>("start_button")->click();

    EXPECT_TRUE(log_in_place);
    EXPECT_EQ(main_window().run_log().text(),
              QStringLiteral("Starting collecting files...\r\nDone. Start comparing...\r\n"
                             "Comparing paused.\r\nComparing stopped.\r\n"));
    // A stopped run gives no report, only its line in the log.
    EXPECT_EQ(boxes_titled(QStringLiteral("Report")), 0);
    // leave_running_state() does not touch the caption, so on this path it must be restored
    // separately.
    EXPECT_EQ(find<QPushButton>("pause_button")->text(), QStringLiteral("&Pause"));
    EXPECT_TRUE(find<QWidget>("start_button")->isEnabled());
    EXPECT_FALSE(find<QWidget>("stop_button")->isEnabled());
    EXPECT_EQ(main_window().progress_value(), 0);
    EXPECT_FALSE(state_.running);
    // The roots were recorded and the lists reloaded; the boxes kept their texts.
    EXPECT_EQ(items(find<QComboBox>("left_folder_box")), QStringList{left_.root()});
    // The recent list holds the folder without its final separator, while the box still has the
    // text with it.
    EXPECT_EQ(main_window().left_folder_text(), left_.root() + u'/');
}

TEST_F(MainWindowRealRun, ExitDuringTheRunClosesWithoutAReport) {
    // The run is one pump with input under way by then, so the close has to wait for it to unwind.
    at_gate_pump(2, [&] { find<QAction>("exit_action")->trigger(); });
    find<QPushButton>("start_button")->click();

    EXPECT_EQ(boxes_titled(QStringLiteral("Thank you")), 1);
    // The thanks are the one box: closing the window ends the run without telling the user
    // anything more.
    EXPECT_EQ(ui_.boxes().size(), 1u);  // no report
    EXPECT_FALSE(main_window().isVisible());
    EXPECT_FALSE(state_.running);
    EXPECT_EQ(main_window().runs_in_progress(), 0);
    // The line end in the pattern matters. "Done. Start comparing..." is in the log from the start
    // of the comparison, and only the closing line is "Done." followed directly by a line end.
    EXPECT_FALSE(main_window().run_log().text().contains(QStringLiteral("Done.\r\n")));
    // Leaving because of Exit is not logged as a stop, although both end the run early.
    EXPECT_FALSE(main_window().run_log().text().contains(QStringLiteral("Comparing stopped.")));
}

// Resets and restarts from inside a pump of a real run. When the inner run has finished, the outer
// one resumes over state that is no longer its own and must leave without counting, logging or
// reporting.
TEST_F(MainWindowRealRun, ResetAndANewStartDuringTheRunEndCleanly) {
    // At the second gate; the scripted pump numbers are known from the first gate on. (A pump
    // nested in a repeating scripted action would find that action still registered.)
    at_gate_pump(1, [&] {
        // pump_count() + 1 is the pump after the current one. This one-time action avoids nesting
        // the new run's pumps inside the callback of at_gate_pump(), which stays registered until
        // it has returned true.
        ui_.at_pump(ui_.pump_count() + 1, [&] {
            find<QPushButton>("reset_button")->click();
            // Reset has just emptied both boxes, so the folders must be entered again or Start
            // would complain about a blank path.
            find<QComboBox>("left_folder_box")->setEditText(left_.root());
            find<QComboBox>("right_folder_box")->setEditText(right_.root());
            find<QPushButton>("start_button")->click();  // the new run ends inside this pump
        });
    });
    find<QPushButton>("start_button")->click();

    // One report although two runs were started: it belongs to the inner run.
    EXPECT_EQ(boxes_titled(QStringLiteral("Report")), 1);
    EXPECT_EQ(main_window().run_log().text().count(QStringLiteral("Done.\r\n")), 1);
    // Exactly the three files of the inner run. Had the outer run gone on counting after its pump
    // returned, the number would be higher.
    EXPECT_EQ(state_.examined, 3);
    EXPECT_EQ(state_.identical.last(), 3);
    EXPECT_FALSE(state_.running);
    EXPECT_TRUE(find<QWidget>("start_button")->isEnabled());
    EXPECT_FALSE(find<QWidget>("stop_button")->isEnabled());
    EXPECT_EQ(main_window().runs_in_progress(), 0);
    EXPECT_TRUE(main_window().isVisible());
}

TEST_F(MainWindowRealRun, FocusOnTheRunsButtonsGoesToStartWhenTheRunEnds) {
    // Where the focus was when Start was pressed, where it is during the run, and at its end:
    // Start's focus goes to Stop during the run, so no Space empties the log; any other
    // control keeps it.
    struct Case {
        // Control given the focus before Start is clicked from code, a click that does not move
        // the focus itself.
        const char* before;  // nullptr: no control has the focus
        const char* during;
        const char* after;
    };
    // The cases share one window, so each run has to end in idle again for the next click on Start
    // to work.
    for (const Case& c :
         std::vector<Case>{{"start_button", "stop_button", "start_button"},
                           {nullptr, "stop_button", "start_button"},
                           {"log_box", "log_box", "log_box"},
                           {"table_selector", "table_selector", "table_selector"}}) {
        SCOPED_TRACE(c.before != nullptr ? c.before : "nothing");
        if (c.before != nullptr) {
            find<QWidget>(c.before)->setFocus();
        } else if (QWidget* focus = main_window().focusWidget()) {
            // Takes the focus from whichever control has it inside the window, leaving the window
            // without a focus widget.
            focus->clearFocus();
        }
        // Confirms the starting point: no focus widget exactly in the case that asks for none.
        ASSERT_EQ(main_window().focusWidget() == nullptr, c.before == nullptr);
        QString during;
        // Read at the first pump with input, when the running state is already in force and Start
        // is disabled.
        at_gate_pump(1, [&] { during = control_name(main_window().focusWidget()); });
        find<QPushButton>("start_button")->click();
        EXPECT_EQ(during, QString::fromLatin1(c.during));
        EXPECT_EQ(control_name(main_window().focusWidget()), QString::fromLatin1(c.after));
    }

    // Stop pressed with the mouse, which gives it the focus: the focus goes to Start.
    find<QWidget>("log_box")->setFocus();
    // Here the focus reaches Stop by the user's click and not by the window. It must still move on
    // at the end, because Stop is then disabled.
    at_gate_pump(1, [&] {
        find<QWidget>("stop_button")->setFocus(Qt::MouseFocusReason);
        find<QPushButton>("stop_button")->click();
    });
    find<QPushButton>("start_button")->click();
    EXPECT_TRUE(main_window().run_log().text().endsWith(QStringLiteral("Comparing stopped.\r\n")));
    EXPECT_EQ(control_name(main_window().focusWidget()), QStringLiteral("start_button"));
}

using MainWindowHints = MainWindowFixture;

TEST_F(MainWindowHints, EveryControlSaysWhatItDoesAndItsKey) {
    // The tooltip says what the control does and ends with the key it names ("" for none).
    const auto expect_hint = [this](const char* name, const char* key) {
        const QString tip = find<QWidget>(name)->toolTip();
        // endsWith("") is true for any text, so for a control without a key it is this length
        // check that notices a missing tooltip.
        EXPECT_GT(tip.size(), 10) << name;
        EXPECT_TRUE(tip.endsWith(QString::fromLatin1(key))) << name << ": " << tip.toStdString();
    };
    for (const Button& b : kButtons) {
        expect_hint(b.name, b.key);
    }
    expect_hint("ignore_content_box", "(Alt+I)");
    for (const char* name : {"left_folder_box", "right_folder_box", "status_label", "log_box",
                             "table_selector", "progress_bar"}) {
        expect_hint(name, "");
    }
    struct Hint {
        const char* name;
        const char* key;
    };
    for (const Hint& h : std::vector<Hint>{{"with_tables_action", "(Ctrl+W)"},
                                           {"without_tables_action", "(Ctrl+O)"},
                                           {"filters_action", "(Ctrl+F)"},
                                           {"exit_action", "(Ctrl+E)"},
                                           {"about_action", "(Ctrl+A)"}}) {
        // Menu entries are actions and not widgets, so they are looked up as QAction and do not go
        // through expect_hint.
        EXPECT_TRUE(find<QAction>(h.name)->toolTip().endsWith(QString::fromLatin1(h.key)))
            << h.name;
    }
    // Pause's tooltip follows its caption.
    main_window().set_pause_caption(QStringLiteral("R&esume"));
    // The caption "R&esume" moves the access key from P to E, and a tooltip with the old key would
    // send the user to one that no longer works.
    EXPECT_TRUE(find<QWidget>("pause_button")->toolTip().endsWith(QStringLiteral("(Alt+E)")));
    main_window().set_pause_caption(QStringLiteral("&Pause"));
    EXPECT_TRUE(find<QWidget>("pause_button")->toolTip().endsWith(QStringLiteral("(Alt+P)")));
}

class MainWindowFolderBoxes : public MainWindowFixture {
protected:
    // Builds one file and two folders whose names all start with "alp", so tests can see files and
    // folders treated differently. Creating alpha/inner makes alpha as well.
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(tree_.valid());
        tree_.file(QStringLiteral("alps.txt"), "x");
        tree_.folder(QStringLiteral("alpha/inner"));
        tree_.folder(QStringLiteral("alpine"));
    }

    // Drags the data over the box's text field and drops it there; whether the box took it.
    bool drop(QComboBox* box, QMimeData* data) {
        // The events go to the line edit, as it covers the editable part of the box and is what a
        // real drag would meet there.
        QWidget* target = box->lineEdit();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // A refused enter means that no drop follows, as in a real drag. The data stays the
        // caller's: the events merely point to it, so it has to outlive this call.
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }

    // Must stay ahead of home_, whose initialiser calls tree_.root(). Members are destroyed in
    // reverse, so HOME is put back before the folder goes.
    testing::TempTree tree_;
    // The home folder is the tree, for "~".
    testing::ScopedEnv home_{"HOME", QFile::encodeName(tree_.root())};
};

TEST_F(MainWindowFolderBoxes, ADroppedFolderOrFileFillsTheBox) {
    show_form();
    struct Case {
        QUrl url;
        bool taken;
        QString text;  // the box's text afterwards
    };
    const QString kept = QStringLiteral("/kept");
    // A folder is taken as it is, a file gives its parent with a final separator, and an address
    // that is not a local file is refused and changes nothing.
    const std::vector<Case> cases = {
        {QUrl::fromLocalFile(tree_.path(QStringLiteral("alpha"))), true,
         tree_.path(QStringLiteral("alpha"))},
        // A file gives the folder that holds it, with its separator, as browse does.
        {QUrl::fromLocalFile(tree_.path(QStringLiteral("alps.txt"))), true, tree_.root() + u'/'},
        {QUrl(QStringLiteral("https://example.org/folder")), false, kept},
    };
    for (const char* name : {"left_folder_box", "right_folder_box"}) {
        auto* box = find<QComboBox>(name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.url.toString().toStdString());
            // Put back before each drop, so a text left over from the case before cannot pass for
            // the result.
            box->setEditText(kept);
            QMimeData data;
            data.setUrls({c.url});
            EXPECT_EQ(drop(box, &data), c.taken) << name;
            EXPECT_EQ(box->currentText(), c.text) << name;
        }
    }

    // A box that a run has disabled takes nothing.
    main_window().enter_running_state();
    auto* left_folder_box = find<QComboBox>("left_folder_box");
    left_folder_box->setEditText(kept);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(tree_.path(QStringLiteral("alpha")))});
    EXPECT_FALSE(drop(left_folder_box, &data));
    EXPECT_EQ(left_folder_box->currentText(), kept);
}

// A dropped name is taken as the file dialogs and the command line take one: a "\\" of a name is
// a character of that name and no separator, and a byte that is no UTF-8 stays that byte, so that
// the run compares the very folders dropped.
TEST_F(MainWindowFolderBoxes, ADroppedNameKeepsItsBackslashAndItsBytes) {
    // The parent x\y has to come before x\y/sub, because mkdir makes one level at a time. The last
    // two names belong together: decoding the byte FF to a replacement character and encoding it
    // again gives EF BF BD, so a lossy conversion would lead to the other folder.
    for (const char* folder : {"x\\y", "x\\y/sub", "bad\xff", "bad\xef\xbf\xbd"}) {
        ASSERT_EQ(::mkdir((tree_.native(QString()) + '/' + folder).constData(), 0755), 0);
    }
    // This file and the one in bad\xff have four bytes each, while the one in the look-alike
    // folder has five. The run's "has the same size" line therefore shows which folder was read.
    tree_.native_file("x\\y/f.txt", "same");
    // A file on the left side alone, which accounts for the count of 1 checked at the end.
    tree_.native_file("x\\y/sub/g", "g");
    tree_.native_file("bad\xff/f.txt", "same");
    tree_.native_file("bad\xef\xbf\xbd/f.txt", "other");
    show_form();
    // Works on bytes and percent-encodes all that needs it except "/", so the backslash travels as
    // %5C and the byte FF as %FF. Going through a QString first would already lose that byte.
    const auto url_of = [this](const QByteArray& relative) {
        return QUrl::fromEncoded("file://" +
                                 (tree_.native(QString()) + '/' + relative).toPercentEncoding("/"));
    };
    // In the program's text form the backslash of a name appears as U+F05C, which is F000 plus its
    // code 5C, so it cannot be mistaken for a separator.
    const QString x_y = tree_.root() + QStringLiteral("/x\uf05cy");
    // The byte FF appears as DCFF, which is DC00 plus FF. It is a lone surrogate, which valid
    // UTF-8 cannot produce, so it can be turned back into the same byte.
    const QString bad = tree_.root() + QStringLiteral("/bad") + QChar(0xDCFF);
    struct Case {
        QByteArray dropped;
        QString text;
    };
    // The file cases check the cut at the last separator: x\y/sub/g gives the folder sub, and the
    // backslash inside x\y is not a place to cut.
    const Case cases[] = {
        {"x\\y", x_y},
        {"x\\y/sub/g", x_y + QStringLiteral("/sub/")},
        {"bad\xff", bad},
        {"bad\xff/f.txt", bad + u'/'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped.toStdString());
        auto* box = find<QComboBox>("left_folder_box");
        QMimeData data;
        data.setUrls({url_of(c.dropped)});
        EXPECT_TRUE(drop(box, &data));
        EXPECT_EQ(box->currentText(), c.text);
    }
    // Dropped on both boxes, the folders compare as themselves.
    for (const auto& [name, relative] : {std::pair{"left_folder_box", QByteArray("x\\y")},
                                         std::pair{"right_folder_box", QByteArray("bad\xff")}}) {
        QMimeData data;
        data.setUrls({url_of(relative)});
        EXPECT_TRUE(drop(find<QComboBox>(name), &data));
    }
    find<QPushButton>("start_button")->click();
    const QString log = main_window().run_log().text();
    // Needs both f.txt files to be found under their own folders, as the look-alike folder would
    // give a different size.
    EXPECT_TRUE(log.contains(QStringLiteral("\\f.txt has the same size.\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("# of files only left has: 1"))) << log.toStdString();
    // The roots keep the mapped characters, so the text form holds through the run and not just in
    // the box.
    EXPECT_EQ(state_.left_root, x_y);
    EXPECT_EQ(state_.right_root, bad);
}

// A tilde counts as the home folder when it is the first character and stands alone or is followed
// by a separator of either kind. "~alpha", " ~" and a tilde further on stay ordinary names.
TEST_F(MainWindowFolderBoxes, ALeadingTildeIsTheHomeFolder) {
    struct Case {
        QString typed;
        QString named;
    };
    const QString home = tree_.root();
    for (const Case& c : std::vector<Case>{{"~", home},
                                           {"~/", home + u'/'},
                                           {"~/alpha", home + QStringLiteral("/alpha")},
                                           {"~\\alpha", home + QStringLiteral("\\alpha")},
                                           {"~alpha", "~alpha"},
                                           {"/x/~/alpha", "/x/~/alpha"},
                                           {" ~", " ~"}}) {
        find<QComboBox>("left_folder_box")->setEditText(c.typed);
        find<QComboBox>("right_folder_box")->setEditText(c.typed);
        // The texts are read through the window's functions, which do the replacing. The box
        // itself keeps the tilde.
        EXPECT_EQ(main_window().left_folder_text(), c.named) << c.typed.toStdString();
        EXPECT_EQ(main_window().right_folder_text(), c.named) << c.typed.toStdString();
    }

    // The run checks and records what the text names; the box keeps what was typed.
    show_form();
    auto* left_folder_box = find<QComboBox>("left_folder_box");
    // The right folder exists, so the one message that follows is about the left. It shows that
    // "~/missing" was looked up under the home folder.
    left_folder_box->setEditText(QStringLiteral("~/missing"));
    find<QComboBox>("right_folder_box")->setEditText(QStringLiteral("~/alpine"));
    find<QPushButton>("start_button")->click();
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].text, QStringLiteral("Left dir does not exist."));

    left_folder_box->setEditText(QStringLiteral("~/alpha/"));
    find<QPushButton>("start_button")->click();
    // The final separator of "~/alpha/" is dropped as well, so the root is the plain path of the
    // folder.
    EXPECT_EQ(state_.left_root, home + QStringLiteral("/alpha"));
    EXPECT_EQ(state_.right_root, home + QStringLiteral("/alpine"));
    // The list gets the full path, so the entry still names the same folder if the home folder
    // changes later.
    EXPECT_EQ(items(left_folder_box), QStringList{home + QStringLiteral("/alpha")});
    EXPECT_EQ(left_folder_box->currentText(), QStringLiteral("~/alpha/"));
    // back() is used because the message from the first attempt is still recorded before it.
    EXPECT_EQ(ui_.boxes().back().title, QStringLiteral("Report"));
}

// Completion of folder names while typing. Keys go to the control with the focus, as the window
// system sends them.
class MainWindowFolderCompletion : public MainWindowFolderBoxes {
protected:
    // Adds a name for each rule the tests check: a hidden folder, a capital letter, a control
    // character and a link to a folder. The window is shown last, since focus and list visibility
    // depend on it.
    void SetUp() override {
        MainWindowFolderBoxes::SetUp();
        tree_.folder(QStringLiteral(".hidden"));
        tree_.folder(QStringLiteral("Alpaca"));
        tree_.folder(QStringLiteral("tab\tname"));
        tree_.link(QStringLiteral("alias"), tree_.path(QStringLiteral("alpha")));
        show_form();
    }

    // Sends the keys to whatever has the focus now, not to a fixed box, so typing after a Tab
    // lands where a user's would.
    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    // Empties the box, gives it the focus and types text into it; waits until the folder it
    // names has been read.
    QListView* type_into(QComboBox* box, const QString& text) {
        // Clears the text left by an earlier case, so that the typed characters alone decide what
        // is offered.
        box->setEditText(QString());
        box->setFocus();
        type(text);
        return finished_reading(box);
    }
    QListView* finished_reading(QComboBox* box) {
        auto* completer = box->findChild<FolderCompleter*>();
        EXPECT_NE(completer, nullptr);
        // The folder is read in the background, so the list may not be there yet when the last key
        // has been handled.
        EXPECT_TRUE(testing::wait_until([&] { return !completer->reading(); }));
        // Handles events still queued once the reading is over, so that the list has been filled
        // and shown before the caller looks at it.
        QCoreApplication::processEvents();
        return completer->list();
    }

    static QStringList shown(const QListView* list) {
        QStringList names;
        // A hidden list counts as empty even if its model still holds rows, so the tests can
        // expect {} for "no list".
        if (list->isVisible()) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                names << list->model()->index(row, 0).data().toString();
            }
        }
        return names;
    }
};

TEST_F(MainWindowFolderCompletion, TypingOffersTheMatchingFoldersOnly) {
    struct Case {
        QString typed;
        QStringList offered;  // empty: no list
    };
    const QString tab_name = QStringLiteral("tab\u2409name");
    // The expected lists show two rules at once: matching minds capitals, as "al" does not offer
    // Alpaca and "A" offers nothing else, while the order ignores them, putting Alpaca between
    // alias and alpha.
    const std::vector<Case> cases = {
        // Not the file alps.txt, which shares their start.
        {tree_.path(QStringLiteral("al")), {"alias", "alpha", "alpine"}},
        {QStringLiteral("~/alp"), {"alpha", "alpine"}},
        // Hidden folders once a "." is typed; a control character shown as its picture.
        {QStringLiteral("~/"), {"alias", "Alpaca", "alpha", "alpine", tab_name}},
        {QStringLiteral("~/A"), {"Alpaca"}},
        {QStringLiteral("~/."), {".hidden"}},
        {QStringLiteral("~\\alpha/"), {"inner"}},
        {QStringLiteral("~/alias/"), {"inner"}},
        // Nothing left to complete, nothing that matches, no folder named at all.
        {QStringLiteral("~/alpha"), {}},
        {QStringLiteral("~/zz"), {}},
        {QStringLiteral("~/missing/"), {}},
        {QStringLiteral("alp"), {}},
    };
    auto* left_folder_box = find<QComboBox>("left_folder_box");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(shown(type_into(left_folder_box, c.typed)), c.offered);
        // Offering names must not add anything to the text by itself.
        EXPECT_EQ(left_folder_box->currentText(), c.typed);
    }
    // Typing on within the folder narrows the list without reading it again.
    QListView* list = type_into(left_folder_box, QStringLiteral("~/a"));
    // Makes the text "~/alpi". The result is checked without waiting, so it has to come from the
    // reading already done.
    type(QStringLiteral("lpi"));
    EXPECT_EQ(shown(list), QStringList{"alpine"});

    // A folder with more folders than the list holds: the first of them, and the others as
    // the typed text narrows them down.
    for (int i = 0; i < 1200; ++i) {
        // Padded to four digits, n0000 to n1199, so that the order of the names is the order of
        // the numbers.
        tree_.folder(QStringLiteral("many/n%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    list = type_into(left_folder_box, QStringLiteral("~/many/n"));
    const QStringList first = shown(list);
    // Of the 1200 matching folders the list shows 1000, n0000 to n0999. ASSERT guards front() and
    // back() below.
    ASSERT_EQ(first.size(), 1000);
    EXPECT_EQ(first.front(), QStringLiteral("n0000"));
    EXPECT_EQ(first.back(), QStringLiteral("n0999"));
    type(QStringLiteral("119"));
    // "n119" matches n1190 to n1199, ten names that lay beyond the first 1000. Narrowing therefore
    // has to search all names read and not just those on show.
    EXPECT_EQ(shown(list).size(), 10);
    EXPECT_EQ(shown(list).front(), QStringLiteral("n1190"));
}

// Tab leaves the box with the text as typed even when a name is picked. Taking a name is left to
// Return, Enter or a click.
TEST_F(MainWindowFolderCompletion, TabAndBacktabMoveOnWithTheTextAsTyped) {
    struct Case {
        const char* box;
        Qt::Key key;
        const char* next;
    };
    for (const Case& c : {Case{"left_folder_box", Qt::Key_Tab, "left_browse_button"},
                          Case{"right_folder_box", Qt::Key_Backtab, "left_browse_button"},
                          Case{"right_folder_box", Qt::Key_Tab, "right_browse_button"}}) {
        SCOPED_TRACE(c.box);
        auto* box = find<QComboBox>(c.box);
        QListView* list = type_into(box, QStringLiteral("~/al"));
        ASSERT_TRUE(list->isVisible());
        press(Qt::Key_Down);  // a name picked in the list is not taken by Tab
        press(c.key);
        // The open list must not get in the way: one key press closes it and moves the focus to
        // the neighbour.
        EXPECT_EQ(QApplication::focusWidget(), find<QWidget>(c.next));
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(box->currentText(), QStringLiteral("~/al"));
    }
}

// Types into both boxes without waiting in between, so the folder for the left box may be read
// only after the focus has gone on. A late result must not open a list there or take back the
// focus.
TEST_F(MainWindowFolderCompletion, KeysTypedOnBeforeTheFolderIsReadGoWhereTheFocusIs) {
    // The left folder, Tab, Tab, the right folder, all before any reading is handed back.
    auto* left_folder_box = find<QComboBox>("left_folder_box");
    auto* right_folder_box = find<QComboBox>("right_folder_box");
    left_folder_box->setEditText(QString());
    right_folder_box->setEditText(QString());
    left_folder_box->setFocus();
    type(QStringLiteral("~/al"));
    // The first Tab goes to the left browse button and the second to the right folder box, where
    // the next text is typed.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    type(QStringLiteral("~/alpi"));
    QListView* left = finished_reading(left_folder_box);
    QListView* right = finished_reading(right_folder_box);
    EXPECT_EQ(left_folder_box->currentText(), QStringLiteral("~/al"));
    EXPECT_EQ(right_folder_box->currentText(), QStringLiteral("~/alpi"));
    // The names for "~/al" would match, but the left box no longer has the focus, so its list
    // stays closed.
    EXPECT_FALSE(left->isVisible());
    EXPECT_EQ(shown(right), QStringList{"alpine"});
}

// Runs through the ways to pick a name. For "~/al" the list is alias, alpha, alpine, so one Down
// and Return gives alias, two give alpha, and Up from no selection gives alpine.
TEST_F(MainWindowFolderCompletion, TheChosenNameFillsTheBox) {
    auto* left_folder_box = find<QComboBox>("left_folder_box");
    const QString root = tree_.root();
    struct Case {
        QString typed;
        std::vector<Qt::Key> keys;
        QString text;  // the box's text afterwards
    };
    // A taken name replaces the part after the last separator and gets a separator added, so that
    // typing can go on inside that folder. The part before it stays as typed, tilde included.
    const std::vector<Case> cases = {
        {QStringLiteral("~/al"), {Qt::Key_Down, Qt::Key_Return}, QStringLiteral("~/alias/")},
        {QStringLiteral("~/al"),
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter},
         QStringLiteral("~/alpha/")},
        // Up from the first name is the text as typed again; Up from none is the last name.
        {QStringLiteral("~/al"),
         {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return},
         QStringLiteral("~/al")},
        {QStringLiteral("~/al"), {Qt::Key_Up, Qt::Key_Return}, QStringLiteral("~/alpine/")},
        {root + QStringLiteral("/al"),
         {Qt::Key_PageDown, Qt::Key_Return},
         root + QStringLiteral("/alpine/")},
        // The separator typed last is the one added.
        {QStringLiteral("~\\alpha\\"),
         {Qt::Key_Down, Qt::Key_Return},
         QStringLiteral("~\\alpha\\inner\\")},
        // The real name, not its shown form.
        {QStringLiteral("~/t"), {Qt::Key_Down, Qt::Key_Return}, QStringLiteral("~/tab\tname/")},
        // Escape closes the list and leaves the text.
        {QStringLiteral("~/al"),
         {Qt::Key_Down, Qt::Key_Escape, Qt::Key_Return},
         QStringLiteral("~/al")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QListView* list = type_into(left_folder_box, c.typed);
        // Without an open list the arrow keys would act on the combo box itself, and the case
        // would test something else.
        ASSERT_TRUE(list->isVisible());
        for (const Qt::Key key : c.keys) {
            // The keys go to the control with the focus. The box still has it while the list is
            // open, as the check after the loop confirms for the end.
            press(key);
        }
        EXPECT_EQ(left_folder_box->currentText(), c.text);
        EXPECT_FALSE(list->isVisible());
        EXPECT_TRUE(left_folder_box->hasFocus());
    }

    // A click on a name.
    QListView* list = type_into(left_folder_box, QStringLiteral("~/alp"));
    ASSERT_TRUE(list->isVisible());
    // For "~/alp" the rows are alpha and alpine, so row 1 is alpine.
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // Sent to the viewport, because visualRect() gives coordinates within it and the list handles
    // its mouse events there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(left_folder_box->currentText(), QStringLiteral("~/alpine/"));
    EXPECT_FALSE(list->isVisible());

    // The recent list stays as it was.
    EXPECT_TRUE(items(left_folder_box).isEmpty());
}

// Opens the list afresh for each way of closing it: the focus moves away, the text is replaced
// from code, and a run locks the box.
TEST_F(MainWindowFolderCompletion, TheListClosesWhenTheBoxLosesTheFocusOrIsLocked) {
    auto* left_folder_box = find<QComboBox>("left_folder_box");
    QListView* list = type_into(left_folder_box, QStringLiteral("~/al"));
    ASSERT_TRUE(list->isVisible());
    find<QPushButton>("start_button")->setFocus();
    EXPECT_FALSE(list->isVisible());

    // A text put in from elsewhere: a drop, a recent folder, browse.
    list = type_into(left_folder_box, QStringLiteral("~/al"));
    ASSERT_TRUE(list->isVisible());
    // setEditText() is not typing, so the list for the old text must go without a new one opening
    // for the new text.
    left_folder_box->setEditText(tree_.path(QStringLiteral("alpine")));
    EXPECT_FALSE(list->isVisible());

    list = type_into(left_folder_box, QStringLiteral("~/al"));
    ASSERT_TRUE(list->isVisible());
    // Disables the folder box. A list left open over it would still offer names for a text that is
    // locked.
    main_window().enter_running_state();
    EXPECT_FALSE(list->isVisible());
    main_window().leave_running_state();
}

}  // namespace
}  // namespace quorlin
