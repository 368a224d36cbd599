/*
 * Drives the results window through the main window: real files, a run started by its button, then
 * keys and menu actions whose effect is read from the rows, the log, the disk and the recorded
 * message boxes. The run takes place inside the click on the start button, so whatever must happen
 * in its middle, such as a pause or a file vanishing, is queued beforehand as a step for the event
 * pump. Run and window work on one shared state. Derived fixtures add a script as the comparison
 * tool, and a trash of the test's own with a finished run already on show.
 */
#include "results/results_window.h"
#include "main_window/main_window_fixture.h"
#include "main_window/run_log.h"
#include "support/qt_printers.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "tables/table_model.h"
#include "tables/table_viewer.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

// A pair of trees with a path of every state a run gives: identical, different in content only,
// different in size and content, only left, only right, a folder only right has, and a left file
// that is gone when its turn comes.
class ResultsWindowTest : public testing::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(tree_.valid());
        show_form();
        for (const char* side : {"left", "right"}) {
            const QString s = QString::fromLatin1(side) + u'/';
            tree_.file(s + QStringLiteral("a.txt"), "same");
            // Both versions of x.txt have 4 bytes and differ in the last one, so only their
            // content tells them apart; y.txt has 4 bytes against 9.
            tree_.file(s + QStringLiteral("docs/x.txt"), side[0] == 'l' ? "abcd" : "abce");
            tree_.file(s + QStringLiteral("docs/y.txt"), side[0] == 'l' ? "abcd" : "abcdefghi");
            tree_.file(s + QStringLiteral("same/s1"), "s");
        }
        tree_.file(QStringLiteral("left/docs/deep/l.txt"), "l");
        tree_.file(QStringLiteral("left/gone.txt"), "g");
        tree_.file(QStringLiteral("right/docs/deep/r.txt"), "rr");
        tree_.file(QStringLiteral("right/ronly/r2"), "r2r2");
        find<QComboBox>("left_folder_box")->setEditText(tree_.path(QStringLiteral("left")));
        find<QComboBox>("right_folder_box")->setEditText(tree_.path(QStringLiteral("right")));
        // With contents ignored, x.txt could not come out as different, since its sizes agree.
        find<QCheckBox>("ignore_content_box")->setChecked(false);
    }

    // Runs action at the n-th pump that polls: the n-th pass through a gate.
    void at_poll(int n, std::function<void()> action) {
        // The step is called again at later pumps until it returns true, so the count has to
        // outlive a call. The shared pointer lets the lambda, whose own captures are const, raise
        // it, and copies of the lambda still share one count.
        auto count = std::make_shared<int>(0);
        ui_.from_pump(1, [this, n, count, action = std::move(action)] {
            // The mode is tested first, so pumps that wait for events do not raise the count: with
            // n = 3, two polls pass by and the third runs the action.
            if (ui_.pump_modes().back() != PumpMode::Poll || ++*count != n) {
                return false;
            }
            action();
            return true;
        });
    }

    // A run in which gone.txt is removed before the first path's turn, while something holds it.
    void run() {
        at_poll(1, [this] {
            // By the first poll the run has already listed gone.txt, so removing it now leaves a
            // listed path that cannot be read. Removed before the start, it would not appear in
            // the results at all.
            ui_.run_modal([this] { QFile::remove(tree_.path(QStringLiteral("left/gone.txt"))); });
        });
        // The click returns when the run is over, so callers can look at the results right after
        // run(). Steps for the middle of the run must be queued before this line.
        find<QPushButton>("start_button")->click();
        // Dropping the recorded boxes here lets a test count from zero the ones its own actions
        // raise.
        ui_.clear_records();  // the report box
    }

    // View, Results by its shortcut, from the main window.
    ResultsWindow* open_results() {
        // A shortcut reaches only the active window, so the main window has to be active before
        // the key is sent.
        main_window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main_window()));
        QTest::keyClick(&main_window(), Qt::Key_R, Qt::ControlModifier);
        auto* window = main_window().findChild<ResultsWindow*>();
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
            // Tests send keys to the results window next, and those need it active, not merely
            // exposed. On a null window the caller gets null back and has to stop there.
            window->activateWindow();
            EXPECT_TRUE(
                QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
        }
        return window;
    }

    // The rows the tree shows, open folders' rows indented below them: name, state's mark, sizes
    // ("-" for none), and "+" after a folder that is closed.
    static QStringList rows(const ResultsWindow& window, const QModelIndex& parent = {},
                            int depth = 0) {
        QStringList lines;
        const ResultsModel& model = *window.model();
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex index = model.index(r, 0, parent);
            // The state column reads like "C  different in content only"; the part before the
            // first space is the mark alone.
            QString line = QString(depth * 2, u' ') + index.data().toString() + u' ' +
                           index.siblingAtColumn(1).data().toString().section(u' ', 0, 0);
            for (const int c : {2, 3}) {
                const QString size = index.siblingAtColumn(c).data().toString();
                line += u' ' + (size.isEmpty() ? QStringLiteral("-") : size);
            }
            // The view decides about the "+", the model about the rows: a closed folder ends its
            // line with "+" and its children are left out, while an open one is followed by them.
            const bool folder = model.is_folder(model.node_of(index));
            if (folder && !window.tree()->isExpanded(index)) {
                line += QStringLiteral(" +");
            } else if (folder) {
                // The line is trimmed and then indented again, so that only the depth decides the
                // leading spaces.
                lines << line.trimmed().prepend(QString(depth * 2, u' '));
                lines << rows(window, index, depth + 1);
                continue;
            }
            lines << line.trimmed().prepend(QString(depth * 2, u' '));
        }
        return lines;
    }

    QString current_path(const ResultsWindow& window) const {
        // With no current row the answer is an empty string, which equals none of the paths the
        // tests expect.
        const std::uint32_t node = window.current_node();
        return node == ResultsModel::kNone ? QString() : window.model()->relative_path(node);
    }

    QStringList log_lines() { return main_window().run_log().text().split(QStringLiteral("\r\n")); }

    testing::TempTree tree_;
};

TEST_F(ResultsWindowTest, ARunWithEveryStateShowsItsRowsCountsAndFoldersOpenWhereTheyDiffer) {
    run();
    ResultsWindow* window = open_results();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_FALSE(window->isModal());
    const QStringList start = {
        "docs \u2260 - -", "  deep \u2260 - -", "    l.txt L 1 -",
        "    r.txt R - 2", "  x.txt C 4 4",     "  y.txt S 4 9",
        "ronly R - -",     "  r2 R - 4",        "gone.txt ! - -",
    };
    // Identical paths start hidden, so a.txt and same are missing. The folders shown all hold a
    // difference and are therefore open without a click.
    EXPECT_EQ(rows(*window), start);
    // Shown, identical paths come in; a folder with no difference below it starts closed.
    window->findChild<QCheckBox*>(QStringLiteral("identical_toggle"))->setChecked(true);
    const QStringList all = {
        "docs \u2260 - -", "  deep \u2260 - -", "    l.txt L 1 -", "    r.txt R - 2",
        "  x.txt C 4 4",   "  y.txt S 4 9",     "ronly R - -",     "  r2 R - 4",
        "same = - - +",    "a.txt = 4 4",       "gone.txt ! - -",
    };
    EXPECT_EQ(rows(*window), all);
    const ResultsModel& model = *window->model();
    // The two are a.txt and \same\s1; the second counts although its folder is closed.
    EXPECT_EQ(model.count_below(ResultsModel::kRoot, PathState::Identical), 2);
    EXPECT_EQ(model.count_below(ResultsModel::kRoot, PathState::Unread), 1);
    const QString status = window->findChild<QLabel*>(QStringLiteral("status_label"))->text();
    // Examined counts the six files of the left side: 2 identical, 2 different, 1 only left and 1
    // unread. The two files only the right side has are counted apart from those six.
    EXPECT_EQ(status, QStringLiteral("Examined: 6   Identical: 2   Different: 2   Only left: 1   "
                                     "Only right: 2   Could not be read: 1\nLeft: ") +
                          state_.left_root + QStringLiteral("   Right: ") + state_.right_root);
}

TEST_F(ResultsWindowTest, TogglesByTheirAccessKeysAndTheSearchAsTheUserTypes) {
    run();
    ResultsWindow* window = open_results();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTreeView* tree = window->tree();
    tree->setFocus();
    // Takes the first word of each row, which is the name, since no name in these trees holds a
    // space. Rows inside closed folders are not among them.
    const auto names = [&] {
        QStringList shown;
        for (const QString& line : rows(*window)) {
            shown << line.trimmed().section(u' ', 0, 0);
        }
        return shown;
    };
    // Alt with a letter flips one toggle. Turning off the different pairs hides gone.txt too,
    // since unread paths go with them.
    QTest::keyClick(window, Qt::Key_D, Qt::AltModifier);  // different off
    EXPECT_EQ(names(), (QStringList{"docs", "deep", "l.txt", "r.txt", "ronly", "r2"}));
    QTest::keyClick(window, Qt::Key_R, Qt::AltModifier);  // only right off
    EXPECT_EQ(names(), (QStringList{"docs", "deep", "l.txt"}));
    QTest::keyClick(window, Qt::Key_L, Qt::AltModifier);  // only left off
    EXPECT_EQ(names(), QStringList());
    QTest::keyClick(window, Qt::Key_I, Qt::AltModifier);  // identical on
    // s1 is missing because same holds no difference and so comes in closed; only its own row
    // shows.
    EXPECT_EQ(names(), (QStringList{"same", "a.txt"}));
    // A second press turns each toggle on again, so from here on the search alone narrows the
    // rows.
    for (const Qt::Key key : {Qt::Key_D, Qt::Key_R, Qt::Key_L}) {
        QTest::keyClick(window, key, Qt::AltModifier);
    }
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("search_box"));
    EXPECT_TRUE(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("Y"));  // "ronly" holds it too
    EXPECT_EQ(names(), (QStringList{"docs", "y.txt", "ronly", "r2"}));
    // The search follows each key, so the box now holds "Y.T". That is still a substring of y.txt
    // in any case, but no longer of ronly.
    QTest::keyClicks(search, QStringLiteral(".T"));
    EXPECT_EQ(names(), (QStringList{"docs", "y.txt"}));
    QTest::keyClicks(search, QStringLiteral("a"));
    EXPECT_EQ(names(), QStringList());
    search->clear();
    QTest::keyClicks(search, QStringLiteral("?.txt"));
    // A wildcard pattern must cover the whole name, so gone.txt does not match "?.txt". a.txt is
    // here because identical paths were turned on above.
    EXPECT_EQ(names(), (QStringList{"docs", "deep", "l.txt", "r.txt", "x.txt", "y.txt", "a.txt"}));
    search->clear();
    QTest::keyClicks(search, QStringLiteral("r*"));  // a folder's name shows what it holds
    EXPECT_EQ(names(), (QStringList{"docs", "deep", "r.txt", "ronly", "r2"}));
}

TEST_F(ResultsWindowTest, AltDownVisitsEveryDifferenceInOrderOpeningFoldersAndAltUpGoesBack) {
    run();
    ResultsWindow* window = open_results();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // With identical rows shown, a.txt and same\s1 lie among the others, and the walk has to pass
    // over them.
    window->findChild<QCheckBox*>(QStringLiteral("identical_toggle"))->setChecked(true);
    QTreeView* tree = window->tree();
    // Everything starts closed, so each folder found open later was opened by the walk itself.
    tree->collapseAll();
    tree->setFocus();
    // Folders are not stops, though they are rows; gone.txt is one, since an unread path counts as
    // a difference here.
    const QStringList differences = {"\\docs\\deep\\l.txt", "\\docs\\deep\\r.txt", "\\docs\\x.txt",
                                     "\\docs\\y.txt",       "\\ronly\\r2",         "\\gone.txt"};
    QStringList visited;
    for (int i = 0; i < differences.size(); ++i) {
        QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
        visited << current_path(*window);
        // A top-level row such as gone.txt has an invalid parent, which no view reports as
        // expanded, hence the second half of the condition.
        EXPECT_TRUE(tree->isExpanded(tree->currentIndex().parent()) ||
                    !tree->currentIndex().parent().isValid());
    }
    EXPECT_EQ(visited, differences);
    QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);  // none after the last
    EXPECT_EQ(current_path(*window), "\\gone.txt");
    QStringList back;
    // One press fewer than there are differences: the walk already stands on the last, so five
    // presses visit the other five and end on \docs\deep\l.txt.
    for (int i = 1; i < differences.size(); ++i) {
        QTest::keyClick(tree, Qt::Key_Up, Qt::AltModifier);
        back.prepend(current_path(*window));
    }
    EXPECT_EQ(back, differences.mid(0, differences.size() - 1));
    // The plain arrows walk the rows and open and close folders.
    QTest::keyClick(tree, Qt::Key_Up);
    // The plain arrow goes from l.txt to the folder row above it, where Alt+Up would look for a
    // difference.
    EXPECT_EQ(current_path(*window), "\\docs\\deep");
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_FALSE(tree->isExpanded(tree->currentIndex()));
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(tree->isExpanded(tree->currentIndex()));
}

// A tool that writes each of its arguments, ended by a NUL, to a file.
class ResultsWindowToolTest : public ResultsWindowTest {
protected:
    void SetUp() override {
        ResultsWindowTest::SetUp();
        out_ = tree_.path(QStringLiteral("arguments"));
        // The script writes to a ".part" file and renames it when done. The rename makes the final
        // name appear with its content complete, so arguments() cannot read half a list.
        tree_.file(QStringLiteral("bin/tool"), "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" +
                                                   QFile::encodeName(out_) + ".part\" && mv \"" +
                                                   QFile::encodeName(out_) + ".part\" \"" +
                                                   QFile::encodeName(out_) + "\"\n");
        QFile::setPermissions(tree_.path(QStringLiteral("bin/tool")),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    std::optional<QStringList> arguments() {
        // The tool runs as a process of its own, so its file appears some time after the key
        // press; ten seconds is the limit before this gives nullopt.
        if (!QTest::qWaitFor([this] { return QFile::exists(out_); }, 10000)) {
            return std::nullopt;
        }
        QFile f(out_);
        if (!f.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        QList<QByteArray> words = f.readAll().split('\0');
        // Each argument ends in a NUL, so the split leaves an empty piece after the last one:
        // "a\0b\0" gives a, b and "". That piece is not an argument.
        words.removeLast();
        // Removing the file makes another call wait for a new launch rather than read the old one
        // again.
        QFile::remove(out_);
        QStringList decoded;
        for (const QByteArray& word : words) {
            decoded << QFile::decodeName(word);
        }
        return decoded;
    }

    QString out_;
};

TEST_F(ResultsWindowToolTest, EnterHandsThePairToTheToolAndTheMenuHasTheViewersItems) {
    const testing::ScopedEnv env("QUORLIN_DIFF",
                                 QFile::encodeName(tree_.path(QStringLiteral("bin/tool"))));
    run();
    ResultsWindow* window = open_results();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTreeView* tree = window->tree();
    tree->setFocus();
    // The three stops are l.txt, r.txt and x.txt; x.txt is the first that exists on both sides and
    // so makes a pair for the tool.
    QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(current_path(*window), "\\docs\\x.txt");
    QTest::keyClick(tree, Qt::Key_Return);
    // The tool gets full paths, the left one first.
    EXPECT_EQ(arguments(), (QStringList{tree_.path(QStringLiteral("left/docs/x.txt")),
                                        tree_.path(QStringLiteral("right/docs/x.txt"))}));
    EXPECT_TRUE(ui_.boxes().empty());

    // Ctrl+C copies the selected paths as the run names them.
    QTest::keyClick(tree, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "\\docs\\x.txt\n\\docs\\y.txt");

    // Shift+F10 opens the row's menu, with the items of the table viewer's.
    QTest::keyClick(tree, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = nullptr;
    // The menu may open only once events are handled, so its visibility is waited for instead of
    // being read straight after the key.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        menu = window->findChild<QMenu*>(QStringLiteral("row_menu"));
        return menu != nullptr && menu->isVisible();
    }));
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            // Disabled items would carry "(off)"; the expected list has none, since both selected
            // files exist on each side.
            items << action->text() + (action->isEnabled() ? "" : " (off)");
        }
    }
    EXPECT_EQ(items, (QStringList{"&Copy", "Copy &Full Path", "Open &Left File", "Open &Right File",
                                  "Open Containing F&older", "Copy to Ri&ght", "Copy to L&eft",
                                  "Move Left File to &Trash", "Move Right File to Tras&h",
                                  "Compare &Again", "Compare the &Pair"}));
    // Copy Full Path takes both selected rows, each with its two sides.
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Copy &Full Path")) {
            action->trigger();
        }
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringList({tree_.path(QStringLiteral("left/docs/x.txt")),
                           tree_.path(QStringLiteral("right/docs/x.txt")),
                           tree_.path(QStringLiteral("left/docs/y.txt")),
                           tree_.path(QStringLiteral("right/docs/y.txt"))})
                  .join(u'\n'));
    menu->close();
    // An only-left file has no right file to open and no pair to compare.
    QMenu* left_only = window->make_row_menu(window->model()->node_of(
        window->model()->index(0, 0, window->model()->index(0, 0, window->model()->index(0, 0)))));
    QStringList off;
    for (const QAction* action : left_only->actions()) {
        if (!action->isSeparator() && !action->isEnabled()) {
            off << action->text();
        }
    }
    EXPECT_EQ(off, (QStringList{"Open &Right File", "Copy to L&eft", "Compare the &Pair"}));
    // make_row_menu() leaves the menu to its caller to delete, unlike the one the key opened,
    // which was found through the window and only closed.
    delete left_only;
}

// The window open during a run, and refreshed during a pause, leaves the run's log exactly as a
// run without it writes it, and shows the latest run when the run is over.
TEST_F(ResultsWindowTest, OpenDuringARunAndAPauseItLeavesTheLogAsItIs) {
    // One scripted run for both cases: it pauses at the third poll, resumes from the pause and
    // returns the log. With a null window nothing is refreshed and rows_in_pause is not written,
    // so it may be null as well.
    const auto paused_run = [this](ResultsWindow* window, int* rows_in_pause) {
        find<QPushButton>("clear_log_button")->click();
        at_poll(3, [this] { find<QPushButton>("pause_button")->click(); });
        ui_.from_pump(1, [this, window, rows_in_pause] {
            // A paused run waits for events instead of polling, so the first wait tells that the
            // pause has begun. The second click on the button then resumes the run; without it the
            // run would stay paused.
            if (ui_.pump_modes().back() != PumpMode::WaitForEvent) {
                return false;
            }
            if (window != nullptr) {
                window->refresh_if_stale();
                *rows_in_pause = static_cast<int>(rows(*window).size());
            }
            find<QPushButton>("pause_button")->click();
            return true;
        });
        run();
        // run() removed the file, so it is put back; the second run must find the same trees as
        // the first for their logs to be comparable.
        tree_.file(QStringLiteral("left/gone.txt"), "g");
        return log_lines();
    };
    // This run comes before the window exists and gives the log to compare with. It also fills the
    // tables, so the window opens on a complete result.
    const QStringList without = paused_run(nullptr, nullptr);
    ResultsWindow* window = open_results();
    ASSERT_NE(window, nullptr);
    const int before = static_cast<int>(rows(*window).size());
    int in_pause = -1;
    const QStringList with = paused_run(window, &in_pause);
    EXPECT_EQ(with, without);
    // In the pause the window showed the new run's first paths, not the last run's.
    EXPECT_GT(in_pause, 0);
    EXPECT_LT(in_pause, before);
    EXPECT_TRUE(window->isVisible());
    // Nothing refreshes the window by hand here; it has to take the finished run by itself while
    // events are handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(*window).size() == before; }));
    EXPECT_FALSE(window->model()->stale());
}

// A tree too large to take anew while the run goes on (here every tree is) waits for a pause,
// where holding the run up costs nothing, and for the run's end; the counts follow at once.
TEST_F(ResultsWindowTest, ATreeTooLargeToTakeDuringTheRunFollowsAtAPauseAndAtTheEnd) {
    ResultsWindow* window = open_results();
    ASSERT_NE(window, nullptr);
    // A budget of zero puts every tree over the limit, which gives the large-tree behaviour with
    // nine rows. No run has happened yet, so the tree is empty at this point.
    window->set_run_refresh_budget(0);
    auto* status = window->findChild<QLabel*>(QStringLiteral("status_label"));
    int rows_running = -1;
    int rows_paused = -1;
    QString status_running;
    // The same refresh is asked for twice: here while the run goes on, when only the status may
    // change, and below in the pause, when the rows must come too. The lambdas may refer to the
    // test's locals because run() returns before those end.
    at_poll(4, [&] {
        window->refresh_if_stale();
        rows_running = static_cast<int>(rows(*window).size());
        status_running = status->text();
        find<QPushButton>("pause_button")->click();
    });
    ui_.from_pump(1, [&] {
        if (ui_.pump_modes().back() != PumpMode::WaitForEvent) {
            return false;
        }
        window->refresh_if_stale();
        rows_paused = static_cast<int>(rows(*window).size());
        find<QPushButton>("pause_button")->click();
        return true;
    });
    run();
    EXPECT_EQ(rows_running, 0);
    EXPECT_TRUE(status_running.startsWith(QStringLiteral("Comparing. Examined: 0   Identical: ")))
        << status_running.toStdString();
    EXPECT_TRUE(
        status_running.contains(QStringLiteral("The tree follows at a pause or at the end.")));
    EXPECT_GT(rows_paused, 0);
    // Nine is the full list with identical paths hidden: four folders and files under the names
    // docs, deep, ronly and r2, then l.txt, r.txt, x.txt, y.txt and gone.txt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(*window).size() == 9; }));
    EXPECT_FALSE(status->text().contains(QStringLiteral("follows")));
}

// The same trees with a trash under a home of the test's own, and the actions on the window's rows
// by their keys, after the question is answered with Ok.
class ResultsWindowActionsTest : public ResultsWindowTest {
protected:
    void SetUp() override {
        ResultsWindowTest::SetUp();
        run();
        window_ = open_results();
        ASSERT_NE(window_, nullptr);
        // The run has written its own lines to the log; clearing them leaves lines() with what the
        // actions add.
        find<QPushButton>("clear_log_button")->click();
    }

    QString at(const char* relative) const { return tree_.path(QString::fromLatin1(relative)); }

    static QByteArray bytes_of(const QString& path) {
        QFile f(path);
        // The marker keeps a file that cannot be opened apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    // Makes the shown row of a relative path the current and only selected one.
    std::uint32_t select(const QString& path) {
        const ResultsModel& model = *window_->model();
        std::uint32_t node = ResultsModel::kNone;
        for (std::uint32_t n = 1; n < model.node_count(); ++n) {
            // A path the filter hides has a node but no row to act on, so it counts as not found
            // and fails the expectation below.
            if (model.is_shown(n) && model.relative_path(n) == path) {
                node = n;
            }
        }
        EXPECT_NE(node, ResultsModel::kNone) << path.toStdString();
        window_->go_to(node);
        return node;
    }

    // Selects the row and presses a key there.
    void press(const QString& path, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        if (select(path) != ResultsModel::kNone) {
            QTest::keyClick(window_->tree(), key, modifiers);
        }
    }

    // The log's lines since it was cleared.
    QStringList lines() {
        QStringList all = log_lines();
        // Splitting at line ends leaves empty pieces, such as the one after a final line end; they
        // are dropped so that a test can compare whole lists.
        all.removeAll(QString());
        return all;
    }

    QString status() const {
        // The first line holds the counts; the second names the two roots, which differ from one
        // temporary tree to the next.
        return window_->findChild<QLabel*>(QStringLiteral("status_label"))
            ->text()
            .section(u'\n', 0, 0);
    }

    void show_identical() {
        window_->findChild<QCheckBox*>(QStringLiteral("identical_toggle"))->setChecked(true);
    }

    // The trash lives under this variable's folder, so files land in home/Trash inside the
    // temporary tree and not in the user's own. As a member it is set before SetUp() runs and
    // lasts for the whole test; the base's tree_ is built first, so its path is ready here.
    const testing::ScopedEnv data_home{"XDG_DATA_HOME",
                                       QFile::encodeName(tree_.path(QStringLiteral("home")))};
    ResultsWindow* window_ = nullptr;
};

TEST_F(ResultsWindowActionsTest, CopyToRightOfAOneSidedFileRowMakesItIdenticalAndMovesOn) {
    // Answers are queued before the key, because the question is asked and answered while the key
    // press is being handled.
    ui_.answer_boxes({MessageResult::Ok});
    press(QStringLiteral("\\docs\\deep\\l.txt"), Qt::Key_Right, Qt::AltModifier);
    ASSERT_EQ(ui_.boxes().size(), 1u);
    // Nothing is overwritten, so Ok may stay the default; replacing and deleting ask with Cancel
    // as the default.
    EXPECT_EQ(ui_.boxes()[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(
        ui_.boxes()[0].text,
        QStringLiteral("Copy 1 file to the right (1 byte).\n\n\\docs\\deep\\l.txt\n\nGo on?"));
    EXPECT_EQ(bytes_of(at("right/docs/deep/l.txt")), "l");
    EXPECT_EQ(lines(), QStringList{QStringLiteral("\\docs\\deep\\l.txt copied to the right.")});
    // Identical now, the file leaves the rows shown, and the next row becomes the current one.
    EXPECT_EQ(rows(*window_), (QStringList{"docs \u2260 - -", "  deep \u2260 - -",
                                           "    r.txt R - 2", "  x.txt C 4 4", "  y.txt S 4 9",
                                           "ronly R - -", "  r2 R - 4", "gone.txt ! - -"}));
    EXPECT_EQ(current_path(*window_), "\\docs\\deep\\r.txt");
    // l.txt moved from only left to identical, 2 to 3 and 1 to 0; Examined stays at 6.
    EXPECT_EQ(status(), QStringLiteral("Examined: 6   Identical: 3   Different: 2   Only left: 0   "
                                       "Only right: 2   Could not be read: 1"));
    show_identical();
    EXPECT_TRUE(rows(*window_).contains(QStringLiteral("    l.txt = 1 1")));
}

TEST_F(ResultsWindowActionsTest, CopyToRightFromAFolderRowsMenuLeavesWhatTheTogglesHide) {
    QTest::keyClick(window_, Qt::Key_D, Qt::AltModifier);  // different pairs hidden
    // gone.txt is hidden along with the different pairs, and x.txt and y.txt are no longer among
    // what docs shows.
    ASSERT_EQ(rows(*window_),
              (QStringList{"docs \u2260 - -", "  deep \u2260 - -", "    l.txt L 1 -",
                           "    r.txt R - 2", "ronly R - -", "  r2 R - 4"}));
    ui_.answer_boxes({MessageResult::Ok});
    // From the row's menu.
    const std::unique_ptr<QMenu> menu(window_->make_row_menu(select(QStringLiteral("\\docs"))));
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Copy to Ri&ght")) {
            action->trigger();
        }
    }
    ASSERT_EQ(ui_.boxes().size(), 1u);
    // Of the four files below docs only l.txt counts: x.txt and y.txt are hidden, and r.txt has no
    // left side to copy from.
    EXPECT_EQ(
        ui_.boxes()[0].text,
        QStringLiteral("Copy 1 file to the right (1 byte).\n\n\\docs\\deep\\l.txt\n\nGo on?"));
    EXPECT_EQ(bytes_of(at("right/docs/deep/l.txt")), "l");
    // The hidden pairs keep their right-hand content, and the empty trash shows that no file was
    // replaced on the way.
    EXPECT_EQ(bytes_of(at("right/docs/x.txt")), "abce");
    EXPECT_EQ(bytes_of(at("right/docs/y.txt")), "abcdefghi");
    EXPECT_TRUE(QDir(at("home/Trash/files")).isEmpty());
    EXPECT_EQ(lines(), QStringList{QStringLiteral("\\docs\\deep\\l.txt copied to the right.")});
    EXPECT_EQ(rows(*window_), (QStringList{"docs \u2260 - -", "  deep \u2260 - -",
                                           "    r.txt R - 2", "ronly R - -", "  r2 R - 4"}));
    // docs still has a shown file below it, so its row stays, and the current row with it.
    EXPECT_EQ(current_path(*window_), "\\docs");
}

TEST_F(ResultsWindowActionsTest, ReplacementOnTheLeftKeepsTheOldVersionInTheTrash) {
    ui_.answer_boxes({MessageResult::Ok});
    // No progress waits behind the question, to show itself over it.
    bool progress_made = true;
    // The check runs while the question is up. The flag starts as true, so the test also fails if
    // the question never comes.
    ui_.on_next_box([&] { progress_made = window_->findChild<QProgressDialog*>() != nullptr; });
    press(QStringLiteral("\\docs\\x.txt"), Qt::Key_Left, Qt::AltModifier);
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_FALSE(progress_made);
    EXPECT_EQ(ui_.boxes()[0].buttons, MessageButtons::OkCancelDefaultCancel);
    EXPECT_TRUE(ui_.boxes()[0].text.startsWith(
        QStringLiteral("Replace 1 file on the left (4 bytes); the old versions go to the trash.")));
    // The copy goes from right to left: the left file now ends in "e", and the trash holds the
    // former "abcd" with its info file.
    EXPECT_EQ(bytes_of(at("left/docs/x.txt")), "abce");
    EXPECT_EQ(bytes_of(at("home/Trash/files/x.txt")), "abcd");
    EXPECT_TRUE(QFile::exists(at("home/Trash/info/x.txt.trashinfo")));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("\\docs\\x.txt replaced on the left.")});
    EXPECT_EQ(current_path(*window_), "\\docs\\y.txt");
    EXPECT_TRUE(status().contains(QStringLiteral("Identical: 3   Different: 1")));
    show_identical();
    EXPECT_TRUE(rows(*window_).contains(QStringLiteral("  x.txt = 4 4")));
}

TEST_F(ResultsWindowActionsTest, DeleteTakesTheSideTheRowHasOrTheLeftAndShiftDeleteTheRight) {
    // Nothing while a run goes on.
    state_.running = true;
    press(QStringLiteral("\\ronly\\r2"), Qt::Key_Delete);
    state_.running = false;
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].text,
              QStringLiteral("Files cannot be acted on while a comparison runs."));
    EXPECT_EQ(bytes_of(at("right/ronly/r2")), "r2r2");
    // The refusal box is dropped, so the three questions that follow are boxes 0 to 2.
    ui_.clear_records();

    ui_.answer_boxes({MessageResult::Ok, MessageResult::Ok, MessageResult::Ok});
    // r2 exists only on the right, so plain Delete takes it there. x.txt has both sides and loses
    // the left one; with Shift, y.txt loses the right one.
    press(QStringLiteral("\\ronly\\r2"), Qt::Key_Delete);
    press(QStringLiteral("\\docs\\x.txt"), Qt::Key_Delete);
    press(QStringLiteral("\\docs\\y.txt"), Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(ui_.boxes().size(), 3u);
    EXPECT_TRUE(ui_.boxes()[0].text.startsWith(
        QStringLiteral("Move 1 file to the trash from the right (4 bytes).")));
    EXPECT_EQ(ui_.boxes()[0].buttons, MessageButtons::OkCancelDefaultCancel);
    EXPECT_FALSE(QFile::exists(at("right/ronly/r2")));
    EXPECT_EQ(bytes_of(at("home/Trash/files/r2")), "r2r2");
    EXPECT_FALSE(QFile::exists(at("left/docs/x.txt")));
    EXPECT_EQ(bytes_of(at("home/Trash/files/x.txt")), "abcd");
    EXPECT_FALSE(QFile::exists(at("right/docs/y.txt")));
    EXPECT_EQ(bytes_of(at("home/Trash/files/y.txt")), "abcdefghi");
    EXPECT_EQ(lines(), (QStringList{"\\ronly\\r2 moved to the trash from the right.",
                                    "\\docs\\x.txt moved to the trash from the left.",
                                    "\\docs\\y.txt moved to the trash from the right."}));
    // A pair that lost one side becomes a one-sided file: x.txt is now only right, y.txt only
    // left. ronly held nothing but r2 and goes with it.
    EXPECT_EQ(rows(*window_),
              (QStringList{"docs \u2260 - -", "  deep \u2260 - -", "    l.txt L 1 -",
                           "    r.txt R - 2", "  x.txt R - 4", "  y.txt L 4 -", "gone.txt ! - -"}));
    // Only left is l.txt and y.txt, only right r.txt and x.txt. Examined still tells of the run's
    // six files.
    EXPECT_EQ(status(), QStringLiteral("Examined: 6   Identical: 2   Different: 0   Only left: 2   "
                                       "Only right: 2   Could not be read: 1"));
}

// The tables change under one view by an action in the other: each acts on the rows as they are.
TEST_F(ResultsWindowActionsTest, AnActionInOneViewMovesTheRowsOfTheOther) {
    TableContext ctx{state_, ui_, &main_window(),
                     [this](const QString& line) { main_window().update_log(line); },
                     [] { return QString(); }};
    auto* viewer = new TableViewer(ctx, &main_window());
    ASSERT_TRUE(viewer->load(static_cast<int>(TableKind::OnlyRight)));
    ASSERT_EQ(viewer->model()->rowCount(), 2);
    // Compare Again in the viewer moves its first entry after the second.
    const QString first = viewer->cell_text(1, 1);
    const QString second = viewer->cell_text(2, 1);
    viewer->grid()->setCurrentIndex(viewer->model()->index(0, 0));
    viewer->grid()->selectRow(0);
    QTest::keyClick(viewer->grid(), Qt::Key_F5);
    // at() counts from 1 here: the entry that was second now stands first. An entry holds its path
    // before the first "&".
    ASSERT_EQ(state_.only_right.at(1).section(u'&', 0, 0), second);

    // At once, before the window took the tables anew: Delete takes the file of the row pressed.
    ui_.answer_boxes({MessageResult::Ok});
    // The window's tree was taken before the move, so the place it remembers for this file now
    // holds the other one. Acting by that old place would delete the wrong file, which the log
    // line and the check on disk would both show.
    press(second, Qt::Key_Delete);
    EXPECT_EQ(lines(), QStringList{second + QStringLiteral(" moved to the trash from the right.")});
    EXPECT_TRUE(
        QFile::exists(tree_.path(QStringLiteral("right") + QString(first).replace(u'\\', u'/'))));
    // The viewer shows its table as it is now.
    ASSERT_EQ(viewer->model()->rowCount(), 1);
    // The viewer had two rows and did not act itself, yet it has to drop the deleted one and keep
    // the other.
    EXPECT_EQ(viewer->cell_text(1, 1), first);
    // The viewer is a child of the main window and would otherwise live on past ctx, a local of
    // this test.
    delete viewer;
}

}  // namespace
}  // namespace quorlin
