/*
 * Checks the viewer window that shows one result table in a grid: what it loads, when it declines
 * to open, how it lays itself out and how it closes. Tests put entries into CompareState as text
 * with fields parted by "&". They then either load a Form2 and ask it for cells and sizes, or call
 * show_table and look at what it leaves behind: message boxes in ui, lines in log, and windows
 * counted by ShowSpy. The layout is reckoned in twips and rounded to pixels, and a viewer must be
 * loaded before it is shown and measured.
 */
#include "tables/form2.h"

#include "support/scripted_ui_services.h"
#include "tables/table_commands.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::ScriptedUiServices;

// Counts every viewer window that is displayed, so that a test can tell that none was.
class ShowSpy : public QObject {
public:
    // show_table gives the test no pointer to its viewer, so the filter sits on the application,
    // where the events of all windows pass. The object has to exist before the call it watches.
    ShowSpy() { qApp->installEventFilter(this); }
    ~ShowSpy() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<Form2*>(watched) != nullptr) {
            ++shown;
        }
        // False lets the event go on to its window, so watching changes nothing.
        return false;
    }
};

class Form2Test : public ::testing::Test {
protected:
    void SetUp() override {
        // Expected pixels below are at 96 logical dots per inch: 15 twips each.
        ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    }

    // Fills every table as a run over a small pair of trees would.
    void fill_like_a_run() {
        // The one-sided tables take a path and one size, the others a path with the left and the
        // right size. The sizes include 0, which must show as "0" and not as an empty cell, and
        // 70000, which does not fit in 16 bits.
        add_entry(QStringLiteral("\\only-left.txt&11"), state.only_left);
        add_entry(QStringLiteral("\\sub\\l2.bin&0"), state.only_left);
        add_entry(QStringLiteral("\\only-right.txt&22"), state.only_right);
        add_entry(QStringLiteral("\\same.txt&3&3"), state.identical);
        add_entry(QStringLiteral("\\content.txt&4&4"), state.content_diff);
        add_entry(QStringLiteral("\\sizes.txt&5&70000"), state.size_diff);
        add_entry(QStringLiteral("\\gone.txt&6&0"), state.size_diff);
    }

    static void fill(ResultTable& table, int n, bool pair) {
        // Each %1 takes the same number, so entry 2 is "\f2&2&2" for a pair and "\f2&2" otherwise.
        // Entries are added after those the table already holds.
        for (int i = 1; i <= n; ++i) {
            add_entry(
                pair ? QStringLiteral("\\f%1&%1&%1").arg(i) : QStringLiteral("\\f%1&%1").arg(i),
                table);
        }
    }

    // The grid's geometry, in pixels.
    static QRect grid_rect(const Form2& viewer) { return viewer.grid()->geometry(); }

    CompareState state;
    ScriptedUiServices ui;
    QStringList log;
    // Built from the members above, so it must stay declared after them. Its first function
    // collects the viewer's notes in log.
    TableContext ctx{state, ui, nullptr, [this](const QString& line) { log << line; },
                     [] { return QString(); }};
};

TEST_F(Form2Test, EachTableKindHasItsCaptionHeadingsAndCells) {
    struct Case {
        int kind;
        QString caption;
        QStringList heading_row;
        std::vector<QStringList> rows;
    };
    const QString left = QStringLiteral("Size of Left Path (bytes)");
    const QString right = QStringLiteral("Size of Right Path (bytes)");
    const QString entry = QStringLiteral("Entry #");
    const QString path = QStringLiteral("Path");
    const Case cases[] = {
        {0,
         QStringLiteral("Paths only left has"),
         {entry, path, left},
         {{"1", "\\only-left.txt", "11"}, {"2", "\\sub\\l2.bin", "0"}}},
        {1,
         QStringLiteral("Paths only right has"),
         {entry, path, right},
         {{"1", "\\only-right.txt", "22"}}},
        {2,
         QStringLiteral("Paths that are identical"),
         {entry, path, left, right},
         {{"1", "\\same.txt", "3", "3"}}},
        {3,
         QStringLiteral("Paths that are different in content only"),
         {entry, path, left, right},
         {{"1", "\\content.txt", "4", "4"}}},
        {4,
         QStringLiteral("Paths that are different in size and content"),
         {entry, path, left, right},
         {{"1", "\\sizes.txt", "5", "70000"}, {"2", "\\gone.txt", "6", "0"}}},
    };
    fill_like_a_run();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Form2 viewer(ctx);
        ASSERT_TRUE(viewer.load(c.kind));
        EXPECT_FALSE(viewer.close_after_load());
        EXPECT_EQ(viewer.windowTitle(), c.caption);
        // The counts are asserted, not just expected, because the loops below use them as indexes
        // into the expected rows.
        ASSERT_EQ(viewer.grid_cols(), c.heading_row.size());
        ASSERT_EQ(viewer.grid_rows(), static_cast<int>(c.rows.size()) + 1);
        for (int j = 0; j < viewer.grid_cols(); ++j) {
            EXPECT_EQ(viewer.cell_text(0, j), c.heading_row[j]) << j;
        }
        // The view shows the same: the headings and numbers in its headers, the fields in cells.
        const QAbstractItemModel* model = viewer.grid()->model();
        // cell_text counts the heading row and the entry number column, while the model keeps both
        // in its headers. The path of entry 1 is therefore cell (1, 1) for the viewer and index
        // (0, 0) in the model.
        for (int i = 1; i < viewer.grid_rows(); ++i) {
            const QStringList& row = c.rows[static_cast<std::size_t>(i - 1)];
            for (int j = 0; j < viewer.grid_cols(); ++j) {
                EXPECT_EQ(viewer.cell_text(i, j), row[j]) << i << "," << j;
            }
            EXPECT_EQ(model->headerData(i - 1, Qt::Vertical).toString(), row[0]);
            EXPECT_EQ(model->index(i - 1, 0).data().toString(), row[1]);
        }
        // Section 0 is "Path" and not "Entry #", since the entry numbers stand in the vertical
        // header.
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), path);
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_TRUE(log.isEmpty());
    }
}

TEST_F(Form2Test, NothingToShowClosesTheViewerBeforeItIsDisplayed) {
    struct Case {
        const char* name;
        int index;
        QString message;
    };
    const Case cases[] = {
        {"an empty table", 3, QStringLiteral("No entries in current table.")},
        {"typed text in the selector", -1, QStringLiteral("Please select an option.")},
        {"an index past the last table", 5, QStringLiteral("Please select an option.")},
    };
    fill_like_a_run();
    // Only this table is emptied. The others keep their entries, so the two cases with a bad index
    // cannot fail merely for want of data.
    state.content_diff = ResultTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ui lives as long as the test, so the boxes of the case before have to go before this one
        // is counted.
        ui.clear_records();
        ShowSpy spy;
        show_table(ctx, c.index);
        EXPECT_EQ(spy.shown, 0);
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].text, c.message);
        EXPECT_EQ(ui.boxes()[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(ui.boxes()[0].icon, MessageIcon::None);
        EXPECT_EQ(ui.boxes()[0].title, QStringLiteral("quorlin"));
        EXPECT_TRUE(log.isEmpty());

        // The same index loaded directly: load gives false and close_after_load says that the
        // viewer is to be closed.
        Form2 viewer(ctx);
        EXPECT_FALSE(viewer.load(c.index));
        EXPECT_TRUE(viewer.close_after_load());
    }
}

TEST_F(Form2Test, EntryWithTheWrongFieldCountIsNotedAndNothingIsShown) {
    struct Case {
        const char* name;
        int kind;
        QString bad_entry;
        QString note;
    };
    const QString text = QStringLiteral(" doens't contain all required entries, closing table: ");
    // The number before "id:" is the index of the last field, counted from 0, and the id is the
    // table kind. "\a&b.txt&12" splits into three fields and gives 2, where a sound one-sided
    // entry would end at 1; a sound pair entry ends at 2.
    const Case cases[] = {
        {"an ampersand in a one-sided path", 0, QStringLiteral("\\a&b.txt&12"),
         QStringLiteral("\\a&b.txt&12") + text + QStringLiteral("2 id: 0")},
        {"an ampersand in a pair path", 2, QStringLiteral("\\x&y&1&2"),
         QStringLiteral("\\x&y&1&2") + text + QStringLiteral("3 id: 2")},
        {"two ampersands in a pair path", 4, QStringLiteral("\\p&q&r.txt&1&2"),
         QStringLiteral("\\p&q&r.txt&1&2") + text + QStringLiteral("4 id: 4")},
        {"too few fields", 3, QStringLiteral("\\short&1"),
         QStringLiteral("\\short&1") + text + QStringLiteral("1 id: 3")},
        // The note is one line whatever the name holds.
        {"a line break in the path", 0, QStringLiteral("\\a&b\r\nc&12"),
         QStringLiteral("\\a&b\u240d\u240ac&12") + text + QStringLiteral("2 id: 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Clears the entries of the case before, so that the bad one comes third, after two sound
        // ones.
        reset_state(state);
        ResultTable& table = state.table(static_cast<TableKind>(c.kind));
        const bool pair = c.kind >= 2;
        fill(table, 2, pair);
        add_entry(c.bad_entry, table);
        fill(table, 2, pair);  // sound entries after it are never reached
        ShowSpy spy;
        show_table(ctx, c.kind);
        EXPECT_EQ(spy.shown, 0);
        // Exactly one line: loading stops at the first bad entry.
        EXPECT_EQ(log, QStringList{c.note});
        EXPECT_TRUE(ui.boxes().empty());
    }
}

TEST_F(Form2Test, LayoutAtTheCreationSize) {
    fill(state.only_left, 3, false);
    fill(state.identical, 3, true);
    Form2 one_sided(ctx);
    ASSERT_TRUE(one_sided.load(0));
    Form2 pair(ctx);
    ASSERT_TRUE(pair.load(2));
    // The default width depends on style and font, so it is read from the grid and not written
    // down as a number.
    const int default_width = pair.grid()->horizontalHeader()->defaultSectionSize();
    one_sided.show();
    pair.show();

    for (const Form2* viewer : {&one_sided, &pair}) {
        // Client 7305 x 5040 twips; the grid at (120, 120), 7065 x 4305; Close at (6210, 4545).
        EXPECT_EQ(viewer->size(), QSize(487, 336));
        // 120 / 15 = 8, 7065 / 15 = 471 and 4305 / 15 = 287.
        EXPECT_EQ(grid_rect(*viewer), QRect(8, 8, 471, 287));
        EXPECT_EQ(viewer->close_button()->geometry(), QRect(414, 303, 65, 25));
        EXPECT_EQ(viewer->grid()->verticalHeader()->width(), 33);  // 500 twips
        // Four rows: r = 4065 / 4 = 1016.25, rounded to 1016 twips, the heading row included.
        EXPECT_EQ(viewer->grid()->horizontalHeader()->height(), 68);
        // Three entries and the heading make the four rows. 1016 / 15 = 67.7, which gives 68
        // pixels for each.
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(viewer->grid()->rowHeight(row), 68) << row;
        }
    }
    // Three columns: c = 6325 / 2 = 3162.5, rounded to 3162 twips.
    EXPECT_EQ(one_sided.grid()->columnWidth(0), 211);
    // The entry numbers are in the vertical header, so three columns are two sections here, each
    // 3162 / 15 = 210.8 pixels wide, rounded to 211.
    EXPECT_EQ(one_sided.grid()->columnWidth(1), 211);
    // Four columns: 7305 is not above 8000, so the widths stay the grid's default.
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(pair.grid()->columnWidth(column), default_width) << column;
    }
}

TEST_F(Form2Test, RowsStretchOnlyWhileTheyFitWell) {
    // At the creation size 5040 > 11 x 450, but not > 12 x 450.
    fill(state.only_left, 10, false);
    // The heading counts as a row: ten entries need 11 x 450 = 4950 twips, which is below 5040,
    // and eleven need 12 x 450 = 5400, which is not.
    fill(state.only_right, 11, false);
    Form2 ten(ctx);
    ASSERT_TRUE(ten.load(0));
    Form2 eleven(ctx);
    ASSERT_TRUE(eleven.load(1));
    const int default_height = eleven.grid()->verticalHeader()->defaultSectionSize();
    ten.show();
    eleven.show();
    // r = (4305 - 240) / 11 = 369.5..., rounded to 370 twips.
    EXPECT_EQ(ten.grid()->rowHeight(9), 25);
    // The heading takes the same share as the rows, 370 / 15 = 24.7 pixels, rounded to 25.
    EXPECT_EQ(ten.grid()->horizontalHeader()->height(), 25);
    EXPECT_EQ(eleven.grid()->rowHeight(10), default_height);
}

TEST_F(Form2Test, WideningStretchesColumnsAndShrinkingKeepsThem) {
    // A pair table has four columns, whose widths stretch only in a window above 8000 twips.
    // Twenty entries make 21 rows, too many for the rows to stretch as well.
    fill(state.size_diff, 20, true);
    Form2 viewer(ctx);
    ASSERT_TRUE(viewer.load(4));
    viewer.show();
    const int default_width = viewer.grid()->horizontalHeader()->defaultSectionSize();
    const int default_height = viewer.grid()->verticalHeader()->defaultSectionSize();
    EXPECT_EQ(viewer.grid()->columnWidth(0), default_width);

    // Inner width 9000 twips: (8760 - 740) / 3 = 2673.33, rounded to 2673 twips.
    viewer.resize(600, 336);
    // The new size may arrive with later events, so the check is repeated until it holds. 9000 -
    // 240 = 8760 twips are 584 pixels.
    QTRY_COMPARE(viewer.grid()->width(), 584);
    for (int column = 0; column < 3; ++column) {
        // 2673 / 15 = 178.2 pixels.
        EXPECT_EQ(viewer.grid()->columnWidth(column), 178) << column;
    }
    // Close keeps its distance from the right edge: 9000 - 975 - 120 = 7905 twips, or 527 pixels.
    EXPECT_EQ(viewer.close_button()->pos(), QPoint(527, 303));

    viewer.resize(487, 336);
    QTRY_COMPARE(viewer.grid()->width(), 471);
    for (int column = 0; column < 3; ++column) {
        // Back at 7305 twips the stretching step is passed over, and nothing sets the widths back,
        // so they stay at 178 instead of the default.
        EXPECT_EQ(viewer.grid()->columnWidth(column), 178) << column;
    }
    EXPECT_EQ(viewer.grid()->rowHeight(0), default_height);  // 21 rows never fit
}

TEST_F(Form2Test, TinyWindowSkipsTheStepsItWouldRefuse) {
    fill(state.only_left, 1, false);
    Form2 viewer(ctx);
    ASSERT_TRUE(viewer.load(0));
    viewer.show();
    // Taken before the resize because the place of Close is worked out from this height below. At
    // the creation size the same sum gives 8 + 287 + 8 = 303.
    const QSize grid_before = viewer.grid()->size();
    // 150 x 60 twips inside: the grid's width and height would be negative and stay as they were,
    // while the other steps still run.
    viewer.resize(10, 4);
    QTRY_COMPARE(viewer.size(), QSize(10, 4));
    EXPECT_EQ(viewer.grid()->size(), grid_before);
    EXPECT_EQ(viewer.grid()->pos(), QPoint(8, 8));
    // Close: left 150 - 975 - 120, top read back from the grid.
    EXPECT_EQ(viewer.close_button()->pos(), QPoint(-63, 8 + grid_before.height() + 8));
}

TEST(RoundHalfEven, ExactHalvesGoToTheEvenNeighbour) {
    const std::pair<double, double> cases[] = {
        {3162.5, 3162}, {3163.5, 3164}, {1016.25, 1016}, {2673.333, 2673},
        {369.54, 370},  {0.5, 0},       {-0.5, 0},       {-1.5, -2},
    };
    for (const auto& [x, expected] : cases) {
        EXPECT_EQ(Form2::round_half_even(x), expected) << x;
    }
}

TEST_F(Form2Test, CloseButtonAndCloseBoxUnloadTheViewerAndEscDoesNot) {
    fill(state.only_left, 2, false);
    Form2 viewer(ctx);
    ASSERT_TRUE(viewer.load(0));
    EXPECT_TRUE(viewer.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(viewer.windowFlags() & Qt::WindowMaximizeButtonHint);
    viewer.show();
    // The focus checks below need an active window, since there is no focus widget without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    // The focus starts in the grid and moves on to Close.
    EXPECT_EQ(QApplication::focusWidget(), viewer.grid());
    QTest::keyClick(viewer.grid(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), viewer.close_button());
    QTest::keyClick(viewer.close_button(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), viewer.grid());
    // Neither key may close the viewer: Esc does not cancel it, and Return in the grid does not
    // press Close.
    QTest::keyClick(viewer.grid(), Qt::Key_Escape);
    QTest::keyClick(viewer.grid(), Qt::Key_Return);
    EXPECT_TRUE(viewer.isVisible());
    QTest::mouseClick(viewer.close_button(), Qt::LeftButton);
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_TRUE(viewer.unloaded());
}

TEST_F(Form2Test, OpenViewerKeepsTheTableAsItWasLoaded) {
    fill(state.only_left, 2, false);
    Form2 viewer(ctx);
    ASSERT_TRUE(viewer.load(0));
    // The table behind the viewer now holds one other entry. The viewer still has its two rows and
    // the heading, so it must not go back to state for its cells after load.
    reset_state(state);
    add_entry(QStringLiteral("\\later&1"), state.only_left);
    EXPECT_EQ(viewer.grid_rows(), 3);
    EXPECT_EQ(viewer.cell_text(2, 1), QStringLiteral("\\f2"));
}

}  // namespace
}  // namespace quorlin
