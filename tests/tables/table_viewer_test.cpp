#include "tables/table_viewer.h"

#include "platform/file_system.h"
#include "platform/twips.h"
#include "support/qt_printers.h"
#include "support/scoped_env.h"
#include "support/scripted_ui_services.h"
#include "support/temp_tree.h"
#include "tables/elided_cell_delegate.h"
#include "tables/table_commands.h"
#include "tables/table_model.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <unistd.h>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::ScriptedUiServices;

// Counts every viewer window that is displayed, so that a test can tell that none was.
class ShowSpy : public QObject {
public:
    ShowSpy() { qApp->installEventFilter(this); }
    ~ShowSpy() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<TableViewer*>(watched) != nullptr) {
            ++shown;
        }
        return false;
    }
};

// Takes the files the viewer hands to the desktop, so that no test opens one for real.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

using testing::ScopedEnv;

// Records the texts that the grid's cells and headers are painted with.
class RecordingStyle : public QProxyStyle {
public:
    struct Drawn {
        QString text;
        QRect rect;
    };
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ItemViewItem) {
            const auto* item = static_cast<const QStyleOptionViewItem*>(option);
            cells.push_back({item->text, item->rect});
        } else if (element == CE_HeaderLabel) {
            const auto* header = static_cast<const QStyleOptionHeader*>(option);
            labels.push_back({header->text, header->rect});
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::vector<Drawn> cells;
    mutable std::vector<Drawn> labels;
};

class TableViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Expected pixels below are at 96 logical dots per inch: 15 twips each.
        ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    }

    // Fills every table as a run over a small pair of trees would.
    void fill_like_a_run() {
        add_entry(QStringLiteral("\\only-left.txt&11"), state.only_left);
        add_entry(QStringLiteral("\\sub\\l2.bin&0"), state.only_left);
        add_entry(QStringLiteral("\\only-right.txt&22"), state.only_right);
        add_entry(QStringLiteral("\\same.txt&3&3"), state.identical);
        add_entry(QStringLiteral("\\content.txt&4&4"), state.content_diff);
        add_entry(QStringLiteral("\\sizes.txt&5&70000"), state.size_diff);
        add_entry(QStringLiteral("\\gone.txt&6&0"), state.size_diff);
    }

    static void fill(ResultTable& table, int n, bool pair) {
        for (int i = 1; i <= n; ++i) {
            add_entry(
                pair ? QStringLiteral("\\f%1&%1&%1").arg(i) : QStringLiteral("\\f%1&%1").arg(i),
                table);
        }
    }

    // The grid's geometry, in pixels.
    static QRect grid_rect(const TableViewer& viewer) { return viewer.grid()->geometry(); }

    CompareState state;
    ScriptedUiServices ui;
    QStringList log;
    TableContext ctx{state,
                     ui,
                     nullptr,
                     [this](const QString& line) { log << line; },
                     [] { return QString(); },
                     QString()};
    OpenedUrls opened;
};

TEST_F(TableViewerTest, EachTableKindHasItsCaptionHeadingsAndCells) {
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
        TableViewer viewer(ctx);
        ASSERT_TRUE(viewer.load(c.kind));
        EXPECT_FALSE(viewer.close_after_load());
        EXPECT_EQ(viewer.windowTitle(), c.caption);
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(viewer.grid());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->role(), QAccessible::Table);
        EXPECT_EQ(grid->text(QAccessible::Name), c.caption);
        ASSERT_EQ(viewer.grid_cols(), c.heading_row.size());
        ASSERT_EQ(viewer.grid_rows(), static_cast<int>(c.rows.size()) + 1);
        for (int j = 0; j < viewer.grid_cols(); ++j) {
            EXPECT_EQ(viewer.cell_text(0, j), c.heading_row[j]) << j;
        }
        // The view shows the same: the headings and numbers in its headers, the fields in cells.
        const QAbstractItemModel* model = viewer.grid()->model();
        for (int i = 1; i < viewer.grid_rows(); ++i) {
            const QStringList& row = c.rows[static_cast<std::size_t>(i - 1)];
            for (int j = 0; j < viewer.grid_cols(); ++j) {
                EXPECT_EQ(viewer.cell_text(i, j), row[j]) << i << "," << j;
            }
            EXPECT_EQ(model->headerData(i - 1, Qt::Vertical).toString(), row[0]);
            EXPECT_EQ(model->index(i - 1, 0).data().toString(), row[1]);
        }
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), path);
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_TRUE(log.isEmpty());
    }
}

TEST_F(TableViewerTest, NothingToShowClosesTheViewerBeforeItIsDisplayed) {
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
    state.content_diff = ResultTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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

        TableViewer viewer(ctx);
        EXPECT_FALSE(viewer.load(c.index));
        EXPECT_TRUE(viewer.close_after_load());
    }
}

TEST_F(TableViewerTest, EntryThatLacksItsSizesIsNotedAndNothingIsShown) {
    struct Case {
        const char* name;
        int kind;
        QString bad_entry;
        QString note;
    };
    const QString text = QStringLiteral(" doens't contain all required entries, closing table: ");
    const Case cases[] = {
        {"a pair entry with one size", 3, QStringLiteral("\\short&1"),
         QStringLiteral("\\short&1") + text + QStringLiteral("1 id: 3")},
        {"a pair entry without sizes", 4, QStringLiteral("\\none"),
         QStringLiteral("\\none") + text + QStringLiteral("0 id: 4")},
        {"a one-sided entry without its size", 1, QStringLiteral("\\none"),
         QStringLiteral("\\none") + text + QStringLiteral("0 id: 1")},
        // The note is one line whatever the name holds.
        {"a line break in the path", 0, QStringLiteral("\\a b\r\nc"),
         QStringLiteral("\\a b\u240d\u240ac") + text + QStringLiteral("0 id: 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        reset_state(state);
        ResultTable& table = state.table(static_cast<TableKind>(c.kind));
        const bool pair = c.kind >= 2;
        fill(table, 2, pair);
        add_entry(c.bad_entry, table);
        fill(table, 2, pair);  // sound entries after it are never reached
        ShowSpy spy;
        show_table(ctx, c.kind);
        EXPECT_EQ(spy.shown, 0);
        EXPECT_EQ(log, QStringList{c.note});
        EXPECT_TRUE(ui.boxes().empty());
    }
}

// A size never holds an "&", so an entry's sizes are the fields at its right end and its path
// keeps every "&" it has: in the cells, in the order by path and in the full paths of its row.
TEST_F(TableViewerTest, AnAmpersandInAPathStaysInThePath) {
    state.left_root = QStringLiteral("/data/left");
    state.right_root = QStringLiteral("/data/right");
    add_entry(QStringLiteral("\\a&b.txt&12"), state.only_left);
    add_entry(QStringLiteral("\\Tom & Jerry.txt&7"), state.only_right);
    add_entry(QStringLiteral("\\Tom & Jerry.txt&3&4"), state.content_diff);
    add_entry(QStringLiteral("\\p&q\\&r&&.txt&1&2"), state.content_diff);
    add_entry(QStringLiteral("\\Tom.txt&5&6"), state.content_diff);
    struct Case {
        int kind;
        std::vector<QStringList> rows;
    };
    const Case cases[] = {
        {0, {{"\\a&b.txt", "12"}}},
        {1, {{"\\Tom & Jerry.txt", "7"}}},
        {3,
         {{"\\Tom & Jerry.txt", "3", "4"}, {"\\p&q\\&r&&.txt", "1", "2"}, {"\\Tom.txt", "5", "6"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ShowSpy spy;
        TableViewer viewer(ctx);
        ASSERT_TRUE(viewer.load(c.kind));
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
        EXPECT_EQ(spy.shown, 1);
        ASSERT_EQ(viewer.grid_rows(), static_cast<int>(c.rows.size()) + 1);
        for (int i = 1; i < viewer.grid_rows(); ++i) {
            QStringList row;
            for (int j = 1; j < viewer.grid_cols(); ++j) {
                row << viewer.cell_text(i, j);
            }
            EXPECT_EQ(row, c.rows[static_cast<std::size_t>(i - 1)]);
        }
    }
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(ui.boxes().empty());

    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(3));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    // By path, in code-unit order: "\Tom & " before "\Tom.", both before "\p".
    QLocale::setDefault(QLocale::c());
    QHeaderView* headings = viewer.grid()->horizontalHeader();
    QTest::mouseClick(headings->viewport(), Qt::LeftButton, {},
                      QPoint(headings->sectionViewportPosition(0) + headings->sectionSize(0) / 2,
                             headings->height() / 2));
    QLocale::setDefault(QLocale::system());
    QStringList numbers;
    for (int row = 1; row < viewer.grid_rows(); ++row) {
        numbers << viewer.cell_text(row, 0);
    }
    EXPECT_EQ(numbers, (QStringList{"1", "3", "2"}));
    // The row menu of the first row shown, the pair "\Tom & Jerry.txt".
    opened.urls.clear();
    std::unique_ptr<QMenu> menu(viewer.make_row_menu(0));
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Copy &Full Path") ||
            action->text() == QStringLiteral("Open &Right File")) {
            action->trigger();
        }
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("/data/left/Tom & Jerry.txt\n/data/right/Tom & Jerry.txt"));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile("/data/right/Tom & Jerry.txt")});
}

TEST_F(TableViewerTest, LayoutAtTheCreationSize) {
    fill(state.only_left, 3, false);
    fill(state.identical, 3, true);
    TableViewer one_sided(ctx);
    ASSERT_TRUE(one_sided.load(0));
    TableViewer pair(ctx);
    ASSERT_TRUE(pair.load(2));
    const int default_width = pair.grid()->horizontalHeader()->defaultSectionSize();
    one_sided.show();
    pair.show();

    for (const TableViewer* viewer : {&one_sided, &pair}) {
        // Client 7305 x 5040 twips; the grid at (120, 120), 7065 x 4305; Close at (6210, 4545).
        EXPECT_EQ(viewer->size(), QSize(487, 336));
        EXPECT_EQ(grid_rect(*viewer), QRect(8, 8, 471, 287));
        EXPECT_EQ(viewer->close_button()->geometry(), QRect(414, 303, 65, 25));
        // At least 500 twips, and as wide as the heading "Entry #" needs.
        EXPECT_EQ(viewer->grid()->verticalHeader()->width(), viewer->number_column_width());
        EXPECT_GE(viewer->grid()->verticalHeader()->width(), 33);
        // Four rows: r = 4065 / 4 = 1016.25, rounded to 1016 twips, the heading row included.
        EXPECT_EQ(viewer->grid()->horizontalHeader()->height(), 68);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(viewer->grid()->rowHeight(row), 68) << row;
        }
    }
    // Three columns: c = (7065 - 240 - the fixed column) / 2, rounded; 3162 twips for a fixed
    // column of 500. Each column has the whole pixels of c, so that the grid needs no horizontal
    // scroll bar.
    const double fixed = twips::from_pixels(one_sided.number_column_width());
    const int c = static_cast<int>(
        std::floor(twips::to_pixels(TableViewer::round_half_even((7065 - 240 - fixed) / 2))));
    EXPECT_EQ(one_sided.grid()->columnWidth(0), c);
    EXPECT_EQ(one_sided.grid()->columnWidth(1), c);
    EXPECT_EQ(one_sided.grid()->horizontalScrollBar()->maximum(), 0);
    // Four columns: 7305 is not above 8000, so the widths stay the grid's default.
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(pair.grid()->columnWidth(column), default_width) << column;
    }
}

TEST_F(TableViewerTest, StretchedColumnsLeaveNoHorizontalScrolling) {
    // Thirteen rows at the creation size: the vertical scroll bar takes the room the layout
    // leaves for it, and the stretched columns fill the rest without going past it.
    fill(state.only_left, 13, false);
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(0));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    ASSERT_TRUE(viewer.grid()->verticalScrollBar()->isVisible());
    EXPECT_EQ(viewer.grid()->horizontalScrollBar()->maximum(), 0);
}

TEST_F(TableViewerTest, RowsStretchOnlyWhileTheyFitWell) {
    // At the creation size 5040 > 11 x 450, but not > 12 x 450.
    fill(state.only_left, 10, false);
    fill(state.only_right, 11, false);
    TableViewer ten(ctx);
    ASSERT_TRUE(ten.load(0));
    TableViewer eleven(ctx);
    ASSERT_TRUE(eleven.load(1));
    const int default_height = eleven.grid()->verticalHeader()->defaultSectionSize();
    ten.show();
    eleven.show();
    // r = (4305 - 240) / 11 = 369.5..., rounded to 370 twips.
    EXPECT_EQ(ten.grid()->rowHeight(9), 25);
    EXPECT_EQ(ten.grid()->horizontalHeader()->height(), 25);
    EXPECT_EQ(eleven.grid()->rowHeight(10), default_height);
}

TEST_F(TableViewerTest, WideningStretchesColumnsAndShrinkingKeepsThem) {
    fill(state.size_diff, 20, true);
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(4));
    viewer.show();
    const int default_width = viewer.grid()->horizontalHeader()->defaultSectionSize();
    const int default_height = viewer.grid()->verticalHeader()->defaultSectionSize();
    EXPECT_EQ(viewer.grid()->columnWidth(0), default_width);

    // Inner width 9000 twips: (8760 - 240 - the fixed column) / 3, rounded; 2673 twips for a
    // fixed column of 500.
    const double fixed = twips::from_pixels(viewer.number_column_width());
    const int c = static_cast<int>(
        std::floor(twips::to_pixels(TableViewer::round_half_even((8760 - 240 - fixed) / 3))));
    viewer.resize(600, 336);
    QTRY_COMPARE(viewer.grid()->width(), 584);
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(viewer.grid()->columnWidth(column), c) << column;
    }
    EXPECT_EQ(viewer.close_button()->pos(), QPoint(527, 303));

    viewer.resize(487, 336);
    QTRY_COMPARE(viewer.grid()->width(), 471);
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(viewer.grid()->columnWidth(column), c) << column;
    }
    EXPECT_EQ(viewer.grid()->rowHeight(0), default_height);  // 21 rows never fit
}

TEST_F(TableViewerTest, TinyWindowSkipsTheStepsItWouldRefuse) {
    fill(state.only_left, 1, false);
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(0));
    viewer.show();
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
        EXPECT_EQ(TableViewer::round_half_even(x), expected) << x;
    }
}

TEST_F(TableViewerTest, CloseButtonAndEscUnloadTheViewerAndEnterDoesNot) {
    fill(state.only_left, 2, false);
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(0));
    EXPECT_TRUE(viewer.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(viewer.windowFlags() & Qt::WindowMaximizeButtonHint);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    // The focus starts in the grid and moves on to Close.
    EXPECT_EQ(QApplication::focusWidget(), viewer.grid());
    QTest::keyClick(viewer.grid(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), viewer.close_button());
    QTest::keyClick(viewer.close_button(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), viewer.grid());
    QTest::keyClick(viewer.grid(), Qt::Key_Return);
    QTest::keyClick(viewer.grid(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(viewer.isVisible());
    QTest::mouseClick(viewer.close_button(), Qt::LeftButton);
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_TRUE(viewer.unloaded());

    // Esc in the grid or on the button closes the viewer as Close does.
    for (const bool on_button : {false, true}) {
        TableViewer again(ctx);
        ASSERT_TRUE(again.load(0));
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
        QWidget* target = on_button ? static_cast<QWidget*>(again.close_button()) : again.grid();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(again.isVisible()) << on_button;
        EXPECT_TRUE(again.unloaded()) << on_button;
    }
}

TEST_F(TableViewerTest, OpenViewerKeepsTheTableAsItWasLoaded) {
    fill(state.only_left, 2, false);
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(0));
    reset_state(state);
    add_entry(QStringLiteral("\\later&1"), state.only_left);
    EXPECT_EQ(viewer.grid_rows(), 3);
    EXPECT_EQ(viewer.cell_text(2, 1), QStringLiteral("\\f2"));
}

TEST_F(TableViewerTest, HeadingsAndTheLargestEntryNumberReadWholeAndALongPathKeepsItsName) {
    const QString name = QStringLiteral("\\file_066.txt");
    QString long_path = QStringLiteral("\\d46");
    for (int i = 0; i < 20; ++i) {
        long_path += QStringLiteral("\\a-folder-with-a-long-name-%1").arg(i);
    }
    long_path += name;
    state.size_diff.reserve(99557);
    for (int i = 1; i < 99557; ++i) {
        add_entry(QStringLiteral("\\f%1&%1&%1").arg(i), state.size_diff);
    }
    add_entry(long_path + QStringLiteral("&66&67"), state.size_diff);
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(4));
    RecordingStyle style;
    viewer.grid()->setStyle(&style);
    viewer.grid()->horizontalHeader()->setStyle(&style);
    viewer.grid()->verticalHeader()->setStyle(&style);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.grid()->scrollToBottom();
    viewer.grid()->viewport()->repaint();
    viewer.grid()->horizontalHeader()->viewport()->repaint();
    viewer.grid()->verticalHeader()->viewport()->repaint();

    // The headings of the fixed row, each drawn whole in a section wide enough for it.
    const QFontMetrics heading_metrics = viewer.grid()->horizontalHeader()->fontMetrics();
    for (const QString& heading :
         {QStringLiteral("Path"), QStringLiteral("Size of Left Path (bytes)"),
          QStringLiteral("Size of Right Path (bytes)")}) {
        const auto drawn = std::find_if(style.labels.begin(), style.labels.end(),
                                        [&](const auto& d) { return d.text == heading; });
        ASSERT_NE(drawn, style.labels.end()) << heading.toStdString();
        EXPECT_GE(drawn->rect.width(), heading_metrics.horizontalAdvance(heading));
    }
    // Entry 99,557 in the fixed column, whole; its row's tooltips hold whole texts.
    const auto number = std::find_if(style.labels.begin(), style.labels.end(), [](const auto& d) {
        return d.text == QStringLiteral("99557");
    });
    ASSERT_NE(number, style.labels.end());
    EXPECT_GE(number->rect.width(),
              viewer.grid()->verticalHeader()->fontMetrics().horizontalAdvance(number->text));
    EXPECT_GT(viewer.grid()->verticalHeader()->width(), 33);
    const QAbstractItemModel* model = viewer.grid()->model();
    EXPECT_EQ(model->headerData(99556, Qt::Vertical, Qt::ToolTipRole).toString(), "99557");
    EXPECT_EQ(model->index(99556, 0).data(Qt::ToolTipRole).toString(), long_path);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
              "Size of Left Path (bytes)");
    EXPECT_EQ(viewer.grid()->findChild<QAbstractButton*>()->toolTip(), QStringLiteral("Entry #"));

    // The long path is drawn with its first folder, a sign of what is left out and its name.
    const auto path = std::find_if(style.cells.begin(), style.cells.end(),
                                   [&](const auto& d) { return d.text.endsWith(name); });
    ASSERT_NE(path, style.cells.end());
    EXPECT_TRUE(path->text.startsWith(QStringLiteral("\\d46\\"))) << path->text.toStdString();
    EXPECT_TRUE(path->text.contains(QStringLiteral("\u2026\\file_066.txt")));
    EXPECT_LT(path->text.size(), long_path.size());
    EXPECT_LE(viewer.grid()->fontMetrics().horizontalAdvance(path->text), path->rect.width());
}

TEST_F(TableViewerTest, TheFixedColumnFitsItsHeadingAndTooltipsWrapAtTheScreensWidth) {
    // Names with no place where a line may break of itself (no space, no hyphen).
    QString long_path;
    for (int i = 0; i < 40; ++i) {
        long_path += QStringLiteral("\\a_folder_with_a_long_name_%1").arg(i);
    }
    long_path += QStringLiteral("\\file.txt");
    add_entry(QStringLiteral("\\short.txt&1"), state.only_left);
    add_entry(long_path + QStringLiteral("&2"), state.only_left);
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(0));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));

    // The corner over the one-digit entry numbers shows its heading whole, as its paint cuts it.
    auto* corner = viewer.grid()->findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    QStyleOptionHeader option;
    option.initFrom(corner);
    const int margin = corner->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, corner);
    EXPECT_EQ(corner->fontMetrics().elidedText(QStringLiteral("Entry #"), Qt::ElideRight,
                                               corner->width() - 2 * margin),
              QStringLiteral("Entry #"));
    EXPECT_EQ(corner->width(), viewer.grid()->verticalHeader()->width());

    // The long path's tooltip: every line within the screen, the path whole.
    const QRect screen = viewer.screen()->availableGeometry();
    QWidget* viewport = viewer.grid()->viewport();
    const QPoint at = viewer.grid()->visualRect(viewer.grid()->model()->index(1, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    QLabel* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("qtooltip_label") && widget->isVisible()) {
            tip = qobject_cast<QLabel*>(widget);
        }
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(QString(tip->text()).remove(u'\n'), long_path);
    EXPECT_GT(tip->text().count(u'\n'), 1);
    EXPECT_LE(tip->width(), screen.width());
    EXPECT_TRUE(screen.contains(tip->geometry()));
    for (const QString& line : tip->text().split(u'\n')) {
        EXPECT_LE(tip->fontMetrics().horizontalAdvance(line), tip->contentsRect().width())
            << line.toStdString();
    }
    QToolTip::hideText();
}

TEST(WrappedLines, BreakAfterASeparatorOrWhereTheLineIsFull) {
    const QFontMetrics metrics(QApplication::font());
    struct Case {
        QString text;
        QString widest;  // the longest line that fits is as wide as this text
        QString expected;
    };
    const Case cases[] = {
        {"\\ab\\cd", "\\ab\\cd", "\\ab\\cd"},
        {"", "x", ""},
        // A separator in the second half of what fits: the break comes after it.
        {"\\abcd\\efgh\\i", "\\abcd\\ef", "\\abcd\\\nefgh\\i"},
        {"my files are here", "my files a", "my files \nare here"},
        // A name longer than a line is broken where the line is full.
        {"xxxxxxxxxx", "xxxx", "xxxx\nxxxx\nxx"},
        // Lines the text already has stay, each wrapped on its own.
        {"xxxxx\nxx", "xxx", "xxx\nxx\nxx"},
        // Narrower than one character: one a line, never an empty one.
        {"xxx", "", "x\nx\nx"},
    };
    for (const Case& c : cases) {
        const int width = c.widest.isEmpty() ? 0 : metrics.horizontalAdvance(c.widest);
        EXPECT_EQ(ElidedCellDelegate::wrapped_lines(c.text, metrics, width), c.expected)
            << c.text.toStdString();
    }
    // A long path at many widths: the text comes back whole, every line fits and is as long as it
    // can be but for a break after a separator.
    QString path;
    for (int i = 0; i < 30; ++i) {
        path += QStringLiteral("\\folder %1 with a name").arg(i);
    }
    for (const int width : {40, 97, 160, 333, 800}) {
        const QStringList lines =
            ElidedCellDelegate::wrapped_lines(path, metrics, width).split(u'\n');
        EXPECT_EQ(lines.join(QString()), path) << width;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            EXPECT_FALSE(lines[n].isEmpty()) << width;
            EXPECT_LE(metrics.horizontalAdvance(lines[n]), width) << lines[n].toStdString();
            if (n + 1 < lines.size() && !lines[n].endsWith(u'\\') && !lines[n].endsWith(u' ')) {
                EXPECT_GT(metrics.horizontalAdvance(lines[n] + lines[n + 1].front()), width)
                    << lines[n].toStdString();
            }
        }
    }
}

TEST(ElidedPath, KeepsTheNameAndCutsAfterASeparator) {
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const QString path = QStringLiteral("\\d46\\d47\\d48\\d49\\file_066.txt");
    const int whole = metrics.horizontalAdvance(path);
    EXPECT_EQ(ElidedCellDelegate::elided_path(path, metrics, whole), path);
    const QString cut = ElidedCellDelegate::elided_path(path, metrics, whole - 1);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\\\u2026\\file_066.txt")) ||
                cut.endsWith(QStringLiteral("\u2026\\file_066.txt")))
        << cut.toStdString();
    EXPECT_TRUE(cut.startsWith(QStringLiteral("\\d46\\"))) << cut.toStdString();
    const int name_only = metrics.horizontalAdvance(QStringLiteral("\u2026\\file_066.txt"));
    EXPECT_EQ(ElidedCellDelegate::elided_path(path, metrics, name_only),
              QStringLiteral("\u2026\\file_066.txt"));
    // A name that does not fit even alone is elided in its middle.
    const QString narrow = ElidedCellDelegate::elided_path(path, metrics, name_only / 2);
    EXPECT_TRUE(narrow.contains(QChar(0x2026)));
    EXPECT_LE(metrics.horizontalAdvance(narrow), name_only / 2);
}

TEST_F(TableViewerTest, CtrlCCopiesTheSelectedCellsAsTheyShow) {
    add_entry(QStringLiteral("\\a.txt&1&2"), state.identical);
    add_entry(QStringLiteral("\\tab\there.txt&30&40"), state.identical);
    add_entry(QStringLiteral("\\c.txt&5&6"), state.identical);
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(2));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    QItemSelectionModel* selection = viewer.grid()->selectionModel();
    const QAbstractItemModel* model = viewer.grid()->model();
    // Rows 2 and 3 whole, and one more cell of row 1: rows by LF, cells by TAB.
    selection->select(QItemSelection(model->index(1, 0), model->index(2, 2)),
                      QItemSelectionModel::Select);
    selection->select(model->index(0, 1), QItemSelectionModel::Select);
    QTest::keyClick(viewer.grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("1\n\\tab\u2409here.txt\t30\t40\n\\c.txt\t5\t6"));

    // The row menu's Copy does the same, and Copy Full Path gives both paths on two lines.
    state.left_root = QStringLiteral("/data/left");
    state.right_root = QStringLiteral("/data/right");
    TableViewer rooted(ctx);
    ASSERT_TRUE(rooted.load(2));
    rooted.grid()->selectionModel()->select(rooted.grid()->model()->index(2, 0),
                                            QItemSelectionModel::Select);
    std::unique_ptr<QMenu> menu(rooted.make_row_menu(1));
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    EXPECT_EQ(texts, (QStringList{"&Copy", "Copy &Full Path", "Open &Left File", "Open &Right File",
                                  "Open Containing F&older", "Copy to Ri&ght", "Copy to L&eft",
                                  "Move Left File to &Trash", "Move Right File to Tras&h",
                                  "Compare &Again", "Compare the &Pair"}));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\\c.txt"));
    menu->actions().at(1)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("/data/left/tab\u2409here.txt\n/data/right/tab\u2409here.txt"));
}

// The row menu as a right click opens it on the grid: the menu that pops up at row.
QMenu* open_row_menu(TableViewer& viewer, int row) {
    QWidget* viewport = viewer.grid()->viewport();
    const QPoint at = viewer.grid()->visualRect(viewer.grid()->model()->index(row, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    QMenu* menu = nullptr;
    for (QMenu* candidate : viewer.findChildren<QMenu*>(QStringLiteral("row_menu"))) {
        if (candidate->isVisible()) {
            menu = candidate;
        }
    }
    return menu;
}

QAction* menu_item(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

TEST_F(TableViewerTest, CopyFullPathTakesEverySelectedRowAndTheOtherItemsTheRowClicked) {
    state.left_root = QStringLiteral("/data/left");
    state.right_root = QStringLiteral("/data/right");
    for (const char* name : {"\\a.txt", "\\b.txt", "\\c.txt", "\\d.txt"}) {
        add_entry(QString::fromLatin1(name) + QStringLiteral("&1"), state.only_left);
        add_entry(QString::fromLatin1(name) + QStringLiteral("&1&2"), state.size_diff);
    }
    struct Case {
        int kind;
        int clicked;  // the row the menu opens on
        QString copied;
        QString opened;  // by Open Left File
    };
    const Case cases[] = {
        // Rows 1 and 3 selected, the menu on row 3: both rows, one a line.
        {0, 3, "/data/left/b.txt\n/data/left/d.txt", "/data/left/d.txt"},
        {4, 3, "/data/left/b.txt\n/data/right/b.txt\n/data/left/d.txt\n/data/right/d.txt",
         "/data/left/d.txt"},
        // The menu on a row that is not selected: that row's path alone.
        {0, 0, "/data/left/a.txt", "/data/left/a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.clicked);
        opened.urls.clear();
        TableViewer viewer(ctx);
        ASSERT_TRUE(viewer.load(c.kind));
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
        QWidget* viewport = viewer.grid()->viewport();
        const auto cell = [&](int row) {
            return viewer.grid()->visualRect(viewer.grid()->model()->index(row, 0)).center();
        };
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell(1));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, cell(3));
        QGuiApplication::clipboard()->clear();
        QMenu* menu = open_row_menu(viewer, c.clicked);
        ASSERT_NE(menu, nullptr);
        menu_item(*menu, QStringLiteral("Copy &Full Path"))->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
        menu->close();
        menu = open_row_menu(viewer, c.clicked);
        ASSERT_NE(menu, nullptr);
        menu_item(*menu, QStringLiteral("Open &Left File"))->trigger();
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(c.opened)});
        menu->close();
    }
}

// Shift+F10 and the Menu key open the menu of the current row, by its cell, on its first item.
TEST_F(TableViewerTest, TheKeyboardOpensTheCurrentRowsMenuOnItsFirstItem) {
    state.left_root = QStringLiteral("/data/left");
    for (const char* name : {"\\a.txt", "\\b.txt", "\\c.txt", "\\d.txt"}) {
        add_entry(QString::fromLatin1(name) + QStringLiteral("&1"), state.only_left);
    }
    for (const bool menu_key : {false, true}) {
        SCOPED_TRACE(menu_key ? "Menu" : "Shift+F10");
        TableViewer viewer(ctx);
        ASSERT_TRUE(viewer.load(0));
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
        QTableView* grid = viewer.grid();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(2, 1));
        if (menu_key) {
            // What the platform sends for the Menu key: the point of the grid's input cursor, in
            // the grid's own coordinates.
            const QPoint at = grid->rect().topLeft() + QPoint(2, 2);
            QContextMenuEvent event(QContextMenuEvent::Keyboard, at, grid->mapToGlobal(at));
            QApplication::sendEvent(grid, &event);
        } else {
            QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
        }
        QMenu* menu = nullptr;
        for (QMenu* candidate : viewer.findChildren<QMenu*>(QStringLiteral("row_menu"))) {
            if (candidate->isVisible()) {
                menu = candidate;
            }
        }
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("&Copy"));
        EXPECT_TRUE(menu->geometry().contains(
            grid->viewport()->mapToGlobal(grid->visualRect(grid->currentIndex()).center())));
        QGuiApplication::clipboard()->clear();
        menu_item(*menu, QStringLiteral("Copy &Full Path"))->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/data/left/c.txt"));
        menu->close();
    }
}

TEST_F(TableViewerTest, OneSidedRowsOpenTheirFileAndFolder) {
    state.left_root = QStringLiteral("/data/left");
    state.right_root = QStringLiteral("/data/right");
    add_entry(QStringLiteral("\\sub\\l.txt&1"), state.only_left);
    add_entry(QStringLiteral("\\r.txt&1"), state.only_right);
    struct Case {
        int kind;
        QString file;
        QString folder;
        bool left_enabled;
    };
    const Case cases[] = {
        {0, "/data/left/sub/l.txt", "/data/left/sub", true},
        {1, "/data/right/r.txt", "/data/right", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        opened.urls.clear();
        TableViewer viewer(ctx);
        ASSERT_TRUE(viewer.load(c.kind));
        std::unique_ptr<QMenu> menu(viewer.make_row_menu(0));
        const QList<QAction*> actions = menu->actions();
        QStringList texts;
        for (QAction* action : actions) {
            texts << action->text();
            if (action->text() == QStringLiteral("Open &Left File")) {
                EXPECT_EQ(action->isEnabled(), c.left_enabled);
            } else if (action->text() == QStringLiteral("Open &Right File")) {
                EXPECT_EQ(action->isEnabled(), !c.left_enabled);
            }
        }
        EXPECT_FALSE(texts.contains(QStringLiteral("Compare the &Pair")));
        // Enter opens the file; the menu opens its folder.
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
        viewer.grid()->setCurrentIndex(viewer.grid()->model()->index(0, 1));
        QTest::keyClick(viewer.grid(), Qt::Key_Return);
        for (QAction* action : actions) {
            if (action->text() == QStringLiteral("Open Containing F&older")) {
                action->trigger();
            }
        }
        EXPECT_EQ(opened.urls,
                  (QList<QUrl>{QUrl::fromLocalFile(c.file), QUrl::fromLocalFile(c.folder)}));
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_TRUE(viewer.isVisible());
    }
}

class TableViewerToolTest : public TableViewerTest {
protected:
    void SetUp() override {
        TableViewerTest::SetUp();
        ASSERT_TRUE(tree.valid());
        tree.folder(QStringLiteral("bin"));
        tree.folder(QStringLiteral("left"));
        tree.folder(QStringLiteral("right"));
        state.left_root = tree.path(QStringLiteral("left"));
        state.right_root = tree.path(QStringLiteral("right"));
        out = tree.path(QStringLiteral("arguments"));
    }

    // A tool that writes each of its arguments, ended by a NUL, to the file `out`.
    void tool(const QString& relative) {
        tree.file(relative, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + QFile::encodeName(out) +
                                ".part\" && mv \"" + QFile::encodeName(out) + ".part\" \"" +
                                QFile::encodeName(out) + "\"\n");
        QFile::setPermissions(tree.path(relative), QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
    }

    // Native bytes as readable text that still tells every byte apart.
    static QString readable(const QByteArray& bytes) {
        return QString::fromLatin1(bytes.toPercentEncoding("/ '$"));
    }

    // The arguments the tool was started with, once it has written them.
    std::optional<QStringList> arguments() {
        if (!QTest::qWaitFor([this] { return QFile::exists(out); }, 10000)) {
            return std::nullopt;
        }
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        QList<QByteArray> words = f.readAll().split('\0');
        words.removeLast();  // after the last NUL
        f.close();
        QFile::remove(out);
        QStringList decoded;
        for (const QByteArray& word : words) {
            decoded << readable(word);
        }
        return decoded;
    }

    // A pair of files of one native name on both sides, in the content table; returns its row.
    void pair(const QByteArray& native_name) {
        tree.native_file("left/" + native_name, "a");
        tree.native_file("right/" + native_name, "b");
        const QString relative =
            u'\\' + FileSystem::from_native(native_name.constData(),
                                            static_cast<std::size_t>(native_name.size()));
        add_entry(relative + QStringLiteral("&1&1"), state.content_diff);
    }

    testing::TempTree tree;
    QString out;
};

TEST_F(TableViewerToolTest, TheToolOnPathGetsTheTwoNativePathsExactly) {
    tool(QStringLiteral("bin/kompare"));
    const ScopedEnv path("PATH",
                         QFile::encodeName(tree.path(QStringLiteral("bin"))) + ":/usr/bin:/bin");
    const ScopedEnv env("QUORLIN_DIFF", std::nullopt);
    // The name with a "\" last: it is reached only where the file system layer holds such a "\"
    // apart from the separators.
    // An "&" of the name stays in the path, and a byte that is no UTF-8 stays that byte, beside
    // the valid name it was once taken for.
    const QByteArray names[] = {"a b.txt",        "ctl\x01\nname.txt", "Tom & Jerry.txt",
                                "bad\xffx",       "bad\xef\xbf\xbdx",  "a&b&c",
                                "back\\slash.txt"};
    for (const QByteArray& name : names) {
        pair(name);
    }
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(3));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    for (int row = 0; row < static_cast<int>(std::size(names)); ++row) {
        const QByteArray& name = names[row];
        SCOPED_TRACE(name.toStdString());
        if (name.contains('\\') &&
            !state.file_system.file_exists(state.left_root + viewer.model()->field(row, 0))) {
            GTEST_SKIP() << "the file system layer does not reach a name with a \"\\\" yet";
        }
        const QStringList expected{readable(tree.native(QStringLiteral("left")) + '/' + name),
                                   readable(tree.native(QStringLiteral("right")) + '/' + name)};
        // Enter, a double-click and the menu's Compare the Pair each start the tool.
        viewer.grid()->setCurrentIndex(viewer.grid()->model()->index(row, 0));
        QTest::keyClick(viewer.grid(), Qt::Key_Enter);
        EXPECT_EQ(arguments(), expected);
        const QRect cell = viewer.grid()->visualRect(viewer.grid()->model()->index(row, 1));
        QTest::mouseClick(viewer.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(viewer.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(arguments(), expected);
        std::unique_ptr<QMenu> menu(viewer.make_row_menu(row));
        menu->actions().constLast()->trigger();
        EXPECT_EQ(arguments(), expected);
    }
    EXPECT_TRUE(ui.boxes().empty());
}

// A name that is no UTF-8 is opened, and its full path copied, with its own bytes, and it shows
// with the mark of its byte, apart from the valid name it would otherwise look like.
TEST_F(TableViewerToolTest, OpenAndCopyFullPathCarryTheNamesOwnBytes) {
    const QByteArray names[] = {"bad\xffx", "bad\xef\xbf\xbdx"};
    for (const QByteArray& name : names) {
        tree.native_file("left/" + name, "a");
        add_entry(
            u'\\' +
                FileSystem::from_native(name.constData(), static_cast<std::size_t>(name.size())) +
                QStringLiteral("&1"),
            state.only_left);
    }
    const auto bytes_of = [](const QUrl& url) {
        EXPECT_EQ(url.scheme(), QStringLiteral("file"));
        return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    };
    const QByteArray left = tree.native(QStringLiteral("left"));
    const QString shown[] = {QString::fromUtf16(u"\\bad\u2426FFx"),
                             QString::fromUtf16(u"\\bad\ufffdx")};
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(0));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(viewer.cell_text(row + 1, 1), shown[row]);
        opened.urls.clear();
        viewer.grid()->setCurrentIndex(viewer.grid()->model()->index(row, 0));
        QTest::keyClick(viewer.grid(), Qt::Key_Return);
        std::unique_ptr<QMenu> menu(viewer.make_row_menu(row));
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Open Containing F&older") ||
                action->text() == QStringLiteral("Copy &Full Path")) {
                action->trigger();
            }
        }
        ASSERT_EQ(opened.urls.size(), 2);
        EXPECT_EQ(bytes_of(opened.urls[0]), left + '/' + names[row]);
        EXPECT_EQ(bytes_of(opened.urls[1]), left);
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->text(), tree.root() + QStringLiteral("/left/") + shown[row].mid(1));
        ASSERT_EQ(copied->urls().size(), 1);
        EXPECT_EQ(bytes_of(copied->urls().constFirst()), left + '/' + names[row]);
    }
    EXPECT_TRUE(ui.boxes().empty());
}

// Changes the current folder for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const QByteArray& folder)
        : before_(QFile::encodeName(QDir::currentPath())) {
        ok_ = ::chdir(folder.constData()) == 0;
    }
    ~CurrentFolder() { static_cast<void>(::chdir(before_.constData())); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    bool ok() const { return ok_; }

private:
    QByteArray before_;
    bool ok_ = false;
};

// Roots as the command line may give them, relative to the current folder and beginning with
// "-": what the viewer hands on is absolute, so no program takes it for an option or looks for it
// in a folder of its own.
TEST_F(TableViewerToolTest, PathsHandedOnAreAbsoluteWhateverTheRoots) {
    tool(QStringLiteral("bin/tool"));
    const ScopedEnv env("QUORLIN_DIFF", QFile::encodeName(tree.path(QStringLiteral("bin/tool"))));
    for (const char* folder : {"n/L", "n/R", "-L", "-R"}) {
        tree.file(QString::fromLatin1(folder) + QStringLiteral("/x"), "x");
    }
    add_entry(QStringLiteral("\\x&1&1"), state.content_diff);
    const CurrentFolder current(tree.native(QString()));
    ASSERT_TRUE(current.ok());
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    const std::pair<QString, QString> roots[] = {{"n/L", "n/R"}, {"-L", "-R"}, {"n\\L", "./n/R"}};
    for (const auto& [left, right] : roots) {
        SCOPED_TRACE(left.toStdString());
        state.left_root = left;
        state.right_root = right;
        TableViewer viewer(ctx);
        ASSERT_TRUE(viewer.load(3));
        const QByteArray left_file = here + '/' + FileSystem::to_native(left) + "/x";
        const QByteArray right_file =
            here + '/' + FileSystem::to_native(right + QStringLiteral("/x"));
        viewer.compare_pair(0);
        EXPECT_EQ(arguments(), (QStringList{readable(left_file), readable(right_file)}));
        opened.urls.clear();
        viewer.open_file(0, TableViewer::Side::Left);
        viewer.open_containing_folder(0);
        EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(QFile::decodeName(left_file)),
                                            QUrl::fromLocalFile(QFile::decodeName(
                                                here + '/' + FileSystem::to_native(left)))}));
    }
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(TableViewerToolTest, QuorlinDiffIsSplitIntoWordsAsAShellWould) {
    tool(QStringLiteral("bin/my tool"));
    pair("x.txt");
    const QString command = u'\'' + tree.path(QStringLiteral("bin/my tool")) +
                            QStringLiteral("' --label \"left side\" it\\'s $HOME");
    const ScopedEnv env("QUORLIN_DIFF", command.toLocal8Bit());
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(3));
    viewer.compare_pair(0);
    EXPECT_EQ(arguments(), (QStringList{"--label", "left side", "it's", "$HOME",
                                        readable(tree.native(QStringLiteral("left/x.txt"))),
                                        readable(tree.native(QStringLiteral("right/x.txt")))}));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(TableViewerToolTest, NoToolOrOneThatCannotStartSaysSoInABox) {
    pair("x.txt");
    const ScopedEnv path("PATH", QFile::encodeName(tree.path(QStringLiteral("bin"))));
    struct Case {
        std::optional<QByteArray> env;
        QString text;
    };
    const Case cases[] = {
        {std::nullopt,
         "No file comparison tool was found. Install meld or kdiff3, or set QUORLIN_DIFF."},
        {QByteArray("/no/such/tool --x"),
         "The file comparison tool could not be started: /no/such/tool --x"},
        {QByteArray("tool 'unfinished"),
         "The file comparison tool could not be started: tool 'unfinished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ui.clear_records();
        const ScopedEnv env("QUORLIN_DIFF", c.env);
        TableViewer viewer(ctx);
        ASSERT_TRUE(viewer.load(3));
        viewer.compare_pair(0);
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].text, c.text);
        EXPECT_EQ(ui.boxes()[0].icon, MessageIcon::Error);
        EXPECT_EQ(ui.boxes()[0].title, QStringLiteral("Error"));
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(TableViewerTest, AClickOnAHeadingSortsAndASecondReverses) {
    const char* entries[] = {"\\b\\z.txt&9&1", "\\a.txt&70000&2", "\\B.txt&10&3",
                             "\\a.txt.bak&9&0"};
    for (const char* entry : entries) {
        add_entry(QString::fromLatin1(entry), state.size_diff);
    }
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(4));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    QHeaderView* headings = viewer.grid()->horizontalHeader();
    const auto click = [&](int column) {
        QTest::mouseClick(
            headings->viewport(), Qt::LeftButton, {},
            QPoint(headings->sectionViewportPosition(column) + headings->sectionSize(column) / 2,
                   headings->height() / 2));
    };
    // Entry numbers of the rows, top to bottom.
    const auto numbers = [&] {
        QStringList shown;
        for (int row = 1; row < viewer.grid_rows(); ++row) {
            shown << viewer.cell_text(row, 0);
        }
        return shown;
    };
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "3", "4"}));  // table order first
    click(1);  // the left size, as a number: 9 < 10 < 70000, ties by entry number
    EXPECT_EQ(numbers(), (QStringList{"1", "4", "3", "2"}));
    EXPECT_EQ(viewer.cell_text(4, 1), QStringLiteral("\\a.txt"));
    EXPECT_EQ(viewer.cell_text(4, 2), QStringLiteral("70000"));
    click(1);
    EXPECT_EQ(numbers(), (QStringList{"2", "3", "4", "1"}));
    click(2);
    EXPECT_EQ(numbers(), (QStringList{"4", "1", "2", "3"}));
    // The path in the platform's collation; in the C locale, code-unit order.
    QLocale::setDefault(QLocale::c());
    click(0);
    EXPECT_EQ(numbers(), (QStringList{"3", "2", "4", "1"}));
    // In a language's collation, letter case comes after the letters: \a.txt before \B.txt.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    click(0);  // reverses the order of the C locale
    click(1);
    click(0);
    QLocale::setDefault(QLocale::system());
    const QStringList in_english = numbers();
    EXPECT_LT(in_english.indexOf("2"), in_english.indexOf("3"));
    EXPECT_LT(in_english.indexOf("4"), in_english.indexOf("3"));
    // The heading of the entry numbers sorts by them.
    QWidget* corner = viewer.grid()->findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "3", "4"}));
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_EQ(numbers(), (QStringList{"4", "3", "2", "1"}));
    EXPECT_EQ(viewer.cell_text(1, 1), QStringLiteral("\\a.txt.bak"));
}

}  // namespace
}  // namespace quorlin

#include "table_viewer_test.moc"
