/*
 * Runs the row actions of the table viewer on real files: a comparison fills the tables, a viewer
 * is opened on one of them, and a key pressed on a row copies, replaces, trashes or compares
 * again. The action works on the same CompareState that the run filled, so files are laid out
 * first, then compared, then acted on. Answers to confirmations are queued before the key press,
 * because the action is over when the press returns. The outcome is checked on disk as well as in
 * the log, the tables, their counters and the boxes shown.
 */
#include "tables/table_viewer.h"

#include "tables/table_model.h"

#include "engine/comparison_run.h"
#include "platform/file_system.h"
#include "support/fake_run_view.h"
#include "support/qt_printers.h"
#include "support/scoped_env.h"
#include "support/scripted_ui_services.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::ScriptedUiServices;

// The marker keeps a missing file apart from an empty one.
QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Equal bytes do not prove that a file was left alone: one written anew and renamed into place has
// another inode. A file that cannot be examined gives 0.
ino_t inode_of(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Keeps the table's order, so comparing the lists checks order, content and count at once.
QStringList entries(const ResultTable& table) {
    QStringList list;
    for (const QString& entry : table) {
        list << entry;
    }
    return list;
}

// A real run over two small trees, a trash under a home of the test's own, and the viewer of one
// table on top, driven by its keys.
class ViewerActions : public ::testing::Test {
protected:
    // The member order matters here: data_home takes its path from tree, and run_ctx and ctx are
    // built from state, view and ui. XDG_DATA_HOME decides where the trash is, so trashed files
    // land in home/Trash inside the temporary tree, not in the user's own trash.
    ViewerActions()
        : data_home("XDG_DATA_HOME", QFile::encodeName(tree.path(QStringLiteral("home")))),
          run_ctx{state, view, ui},
          ctx{state, ui, nullptr, [this](const QString& line) { log << line; },
              [] { return QString(); }} {
        tree.folder(QStringLiteral("a"));
        tree.folder(QStringLiteral("b"));
        view.left_text = tree.path(QStringLiteral("a"));
        view.right_text = tree.path(QStringLiteral("b"));
        view.ignore = false;
    }

    // Call this after the files are in place. Clearing the records lets a test count boxes from
    // its own action on.
    void run() {
        run_comparison(run_ctx);
        ui.clear_records();
    }
    QString at(const char* relative) const { return tree.path(QString::fromLatin1(relative)); }
    // Opens the viewer on a table, selects the row of path (the first row without one) and
    // presses a key there.
    void press(TableKind kind, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& path = QString()) {
        viewer = std::make_unique<TableViewer>(ctx);
        ASSERT_TRUE(viewer->load(static_cast<int>(kind)));
        int row = 0;
        // cell_text counts the header as row 0 while the model counts entries from 0, hence the
        // row + 1. Without a match, row stops at rowCount(), one past the last entry.
        while (!path.isEmpty() && row < viewer->model()->rowCount() &&
               viewer->cell_text(row + 1, 1) != path) {
            ++row;
        }
        viewer->grid()->setCurrentIndex(viewer->model()->index(row, 0));
        viewer->grid()->selectRow(row);
        QTest::keyClick(viewer->grid(), key, modifiers);
    }

    testing::TempTree tree;
    testing::ScopedEnv data_home;
    CompareState state;
    testing::FakeRunView view;
    ScriptedUiServices ui;
    RunContext run_ctx;
    QStringList log;
    TableContext ctx;
    // Declared last and so destroyed first, while the context and state it was built on still
    // exist.
    std::unique_ptr<TableViewer> viewer;
};

TEST_F(ViewerActions, CopyToRightOfAOneSidedFileMakesThePairIdentical) {
    tree.file(QStringLiteral("a/docs/a.txt"), "hello");
    // A second entry keeps the table from running empty, so the viewer stays loaded, and makes the
    // search by path matter.
    tree.file(QStringLiteral("a/docs/z.txt"), "stays");
    run();
    ui.answer_boxes({MessageResult::Ok});
    press(TableKind::OnlyLeft, Qt::Key_Right, Qt::AltModifier, QStringLiteral("\\docs\\a.txt"));
    ASSERT_EQ(ui.boxes().size(), 1u);
    // Nothing is overwritten by this copy, so Cancel is not the default button as it is for
    // replacing and trashing.
    EXPECT_EQ(ui.boxes()[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(ui.boxes()[0].text,
              QStringLiteral("Copy 1 file to the right (5 bytes).\n\n\\docs\\a.txt\n\nGo on?"));
    // The right tree had no docs folder before: the copy creates it.
    EXPECT_EQ(bytes_of(at("b/docs/a.txt")), "hello");
    EXPECT_EQ(log, QStringList{QStringLiteral("\\docs\\a.txt copied to the right.")});
    EXPECT_EQ(entries(state.only_left), QStringList{QStringLiteral("\\docs\\z.txt&5")});
    // The one-sided entry has one size, the pair has two: "&5" becomes "&5&5". The counters must
    // follow the tables.
    EXPECT_EQ(entries(state.identical), QStringList{QStringLiteral("\\docs\\a.txt&5&5")});
    EXPECT_EQ(state.n_only_left, 1);
    EXPECT_EQ(state.n_same, 1);
    // The grid shows the table as it is now.
    EXPECT_EQ(viewer->model()->rowCount(), 1);
    EXPECT_EQ(viewer->cell_text(1, 1), QStringLiteral("\\docs\\z.txt"));
}

TEST_F(ViewerActions, ReplacementOnTheLeftKeepsTheOldVersionInTheTrash) {
    // Both versions have 4 bytes, so the pair lands in content_diff and not among the size
    // differences.
    tree.file(QStringLiteral("a/docs/b.txt"), "old!");
    tree.file(QStringLiteral("b/docs/b.txt"), "new!");
    run();
    ASSERT_EQ(entries(state.content_diff), QStringList{QStringLiteral("\\docs\\b.txt&4&4")});
    ui.answer_boxes({MessageResult::Ok});
    press(TableKind::ContentOnly, Qt::Key_Left, Qt::AltModifier);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].buttons, MessageButtons::OkCancelDefaultCancel);
    EXPECT_TRUE(ui.boxes()[0].text.startsWith(
        QStringLiteral("Replace 1 file on the left (4 bytes); the old versions go to the trash.")));
    EXPECT_EQ(bytes_of(at("a/docs/b.txt")), "new!");
    // The trash holds the file under its bare name, without the docs folder; the trashinfo file
    // beside it belongs to the same entry.
    EXPECT_EQ(bytes_of(at("home/Trash/files/b.txt")), "old!");
    EXPECT_TRUE(QFile::exists(at("home/Trash/info/b.txt.trashinfo")));
    EXPECT_EQ(log, QStringList{QStringLiteral("\\docs\\b.txt replaced on the left.")});
    EXPECT_TRUE(state.content_diff.empty());
    EXPECT_EQ(entries(state.identical), QStringList{QStringLiteral("\\docs\\b.txt&4&4")});
    EXPECT_EQ(state.n_different, 0);
    EXPECT_EQ(state.n_same, 1);
    EXPECT_TRUE(viewer->unloaded());  // its table has no entries left
}

TEST_F(ViewerActions, DeleteMovesTheRightFileToTheTrash) {
    tree.file(QStringLiteral("b/old/c.txt"), "stray");
    run();
    ui.answer_boxes({MessageResult::Ok});
    // In a one-sided table, plain Delete acts on the side that has the file. For a pair, Del means
    // the left file and Shift+Del the right one.
    press(TableKind::OnlyRight, Qt::Key_Delete);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].buttons, MessageButtons::OkCancelDefaultCancel);
    EXPECT_TRUE(ui.boxes()[0].text.startsWith(
        QStringLiteral("Move 1 file to the trash from the right (5 bytes).")));
    EXPECT_FALSE(QFile::exists(at("b/old/c.txt")));
    EXPECT_EQ(bytes_of(at("home/Trash/files/c.txt")), "stray");
    EXPECT_EQ(log, QStringList{QStringLiteral("\\old\\c.txt moved to the trash from the right.")});
    EXPECT_TRUE(state.only_right.empty());
    EXPECT_EQ(state.n_only_right, 0);
}

TEST_F(ViewerActions, NothingIsWrittenWhenCancelledRunningOrChanged) {
    tree.file(QStringLiteral("a/x"), "left");
    tree.file(QStringLiteral("b/x"), "rite");
    run();
    // Taken before any attempt, to be compared after the last one.
    const ino_t inode = inode_of(at("b/x"));

    // Cancel in the confirmation.
    ui.answer_boxes({MessageResult::Cancel});
    press(TableKind::ContentOnly, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(bytes_of(at("b/x")), "rite");
    EXPECT_TRUE(log.isEmpty());

    // A run going on.
    state.running = true;
    // Only the flag is set, no run is active. The viewer still loads, and the refusal comes from
    // the action. The records were not cleared, so its message is the second box.
    press(TableKind::ContentOnly, Qt::Key_Right, Qt::AltModifier);
    state.running = false;
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].text,
              QStringLiteral("Files cannot be acted on while a comparison runs."));
    EXPECT_EQ(bytes_of(at("b/x")), "rite");

    // The target changed since the run, its size kept.
    tree.file(QStringLiteral("b/x"), "RITE");
    struct stat st {};
    ::stat(QFile::encodeName(at("b/x")).constData(), &st);
    // Moves the modification time 10 seconds on and keeps the access time. The size is still 4,
    // and a quick rewrite could fall within the same clock tick, so the change is made plain by
    // the time.
    const timespec later[2] = {st.st_atim, {st.st_mtim.tv_sec + 10, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(at("b/x")).constData(), later, 0);
    ui.answer_boxes({MessageResult::Ok});
    press(TableKind::ContentOnly, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(bytes_of(at("b/x")), "RITE");
    // The inode is that of the file before "RITE" was written, so this also relies on tree.file
    // writing into the existing file.
    EXPECT_EQ(inode_of(at("b/x")), inode);
    EXPECT_EQ(log, QStringList{
                       QStringLiteral("\\x changed since it was compared; it is left as it is.")});
    EXPECT_TRUE(QDir(at("home/Trash/files")).isEmpty());
    // The refused row keeps its place in the table, with the sizes of the run.
    EXPECT_EQ(entries(state.content_diff), QStringList{QStringLiteral("\\x&4&4")});
}

TEST_F(ViewerActions, CompareAgainMovesTheRowToItsNewStateWithoutAQuestion) {
    tree.file(QStringLiteral("a/x"), "same");
    tree.file(QStringLiteral("b/x"), "diff");
    tree.file(QStringLiteral("b/y"), "only");
    run();
    // Now both sides hold "same", but the table still has the result of the run until the row is
    // compared again.
    tree.file(QStringLiteral("b/x"), "same");
    press(TableKind::ContentOnly, Qt::Key_F5);
    // No answer was queued: comparing writes no file, so there is nothing to confirm or to log.
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(state.content_diff.empty());
    EXPECT_EQ(entries(state.identical), QStringList{QStringLiteral("\\x&4&4")});
    EXPECT_EQ(state.n_same, 1);
    EXPECT_EQ(state.n_different, 0);

    // A file gone since leaves every table.
    QFile::remove(at("b/y"));
    press(TableKind::OnlyRight, Qt::Key_F5);
    EXPECT_TRUE(state.only_right.empty());
    EXPECT_EQ(state.n_only_right, 0);
}

TEST_F(ViewerActions, RowsThatAnotherViewMovedAreShownAnewBeforeAnyIsActedOn) {
    for (const char* name : {"x", "y"}) {
        tree.file(QStringLiteral("a/") + QLatin1String(name), "left");
        tree.file(QStringLiteral("b/") + QLatin1String(name), "rite");
    }
    run();
    // Opened by hand, since press would load a new viewer after the tables had changed, and this
    // test needs one whose rows are out of date.
    viewer = std::make_unique<TableViewer>(ctx);
    ASSERT_TRUE(viewer->load(static_cast<int>(TableKind::ContentOnly)));
    // Both paths are read from the grid, so the test does not depend on the order in which the run
    // found them.
    const QString first = viewer->cell_text(1, 1);
    const QString second = viewer->cell_text(2, 1);
    // Compare Again elsewhere puts the first entry after the second.
    ActionContext elsewhere{state, ui, [this](const QString& line) { log << line; }};
    // Entries count from 1. Comparing the first one again takes it out and appends it, still
    // different: first, second becomes second, first, while the grid goes on showing the old
    // order.
    ASSERT_TRUE(act_on_rows(elsewhere, RowAction::CompareAgain, {{TableKind::ContentOnly, 1}}));

    viewer->grid()->setCurrentIndex(viewer->model()->index(0, 0));
    viewer->grid()->selectRow(0);
    QTest::keyClick(viewer->grid(), Qt::Key_Right, Qt::AltModifier);
    // The first key press only brings the rows up to date. Acting at once could have replaced a
    // file other than the one shown in the row.
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(viewer->cell_text(1, 1), second);
    EXPECT_EQ(viewer->cell_text(2, 1), first);
    ui.answer_boxes({MessageResult::Ok});
    // The row is selected again, as the grid has been filled anew; row 0 now stands for the second
    // path.
    viewer->grid()->setCurrentIndex(viewer->model()->index(0, 0));
    viewer->grid()->selectRow(0);
    QTest::keyClick(viewer->grid(), Qt::Key_Right, Qt::AltModifier);
    ASSERT_EQ(ui.boxes().size(), 1u);
    // A single line: neither Compare Again nor the first key press logged anything.
    EXPECT_EQ(log, QStringList{second + QStringLiteral(" replaced on the right.")});
}

TEST_F(ViewerActions, TheRowMenuOffersTheActionsWithTheirKeys) {
    tree.file(QStringLiteral("a/x"), "1");
    tree.file(QStringLiteral("b/x"), "2");
    run();
    viewer = std::make_unique<TableViewer>(ctx);
    ASSERT_TRUE(viewer->load(static_cast<int>(TableKind::ContentOnly)));
    // The caller owns the menu, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(viewer->make_row_menu(0));
    QStringList items;
    for (QAction* action : menu->actions()) {
        // Entries without a key, such as separators, are passed over, and so is Copy, which does
        // not act on the files.
        if (!action->shortcut().isEmpty() && action->text() != QStringLiteral("&Copy")) {
            // toString gives the portable form of the keys by default, so the expected texts do
            // not depend on the language of the system.
            items << action->text() + u'\t' + action->shortcut().toString();
        }
    }
    EXPECT_EQ(items, QStringList({QStringLiteral("Copy to Ri&ght\tAlt+Right"),
                                  QStringLiteral("Copy to L&eft\tAlt+Left"),
                                  QStringLiteral("Move Left File to &Trash\tDel"),
                                  QStringLiteral("Move Right File to Tras&h\tShift+Del"),
                                  QStringLiteral("Compare &Again\tF5")}));
}

}  // namespace
}  // namespace quorlin
