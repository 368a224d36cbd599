#pragma once

#include "actions/row_actions.h"
#include "engine/compare_state.h"
#include "tables/table_context.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class QKeyEvent;
class QMenu;
class QPushButton;
class QTableView;

namespace quorlin {

class TableModel;

// The table viewer: one result table in a grid, one row per entry, with the entry number in the
// fixed column and the headings in the fixed row. It is built afresh for every showing, shows the
// table as it stood when it was loaded, and closes itself while loading when there is nothing
// sound to show.
//
// The grid's fixed row and column are the view's horizontal and vertical headers, with "Entry #"
// in their corner; grid row i >= 1 is model row i - 1, grid column j >= 1 is model column j - 1.
//
// Nothing is cut without a sign: columns start as wide as the widest heading, the fixed column as
// wide as its heading and the largest entry number need (at least 500 twips), a text too long for
// its cell is elided and every cell's tooltip holds it whole, in lines as wide as the screen. A
// click on a heading sorts the rows (the corner sorts by entry number), a second click reverses.
// From a row the viewer copies, opens either file or its folder, and hands a pair to the file
// comparison tool; full paths are made from the roots as they were at the load and the entry's own
// relative path. Copy Full Path takes every selected row where the row clicked is one of them; the
// other items act on the row clicked.
class TableViewer : public QDialog {
    Q_OBJECT

public:
    explicit TableViewer(TableContext& ctx, QWidget* parent = nullptr);
    ~TableViewer() override;

    // The load, before the window is displayed: headings, caption and cells for the table that
    // the selector index names. Returns false when the viewer has closed itself.
    bool load(int selector_index);

    // Fills the grid with the table's entries, or closes the viewer when the table is empty or
    // an entry has the wrong number of fields.
    void fill_grid(const ResultTable& table, const std::int16_t& kind);

    bool close_after_load() const { return close_after_load_; }
    bool unloaded() const { return unloaded_; }

    // The grid as the layout sees it: rows and columns counted with the fixed ones.
    int grid_rows() const;
    int grid_cols() const;
    // The text of grid cell (row, column), the fixed row and column included.
    QString cell_text(int row, int column) const;

    QTableView* grid() const { return grid_; }
    QPushButton* close_button() const { return close_button_; }
    TableModel* model() const { return model_; }

    enum class Side { Left, Right };

    // The selected cells as tab-separated text, rows by LF, as the cells show them.
    QString selected_text() const;
    // Ctrl+C: the selected cells to the clipboard.
    void copy_selection();
    // The full native path of a side's file of the row shown at this place, the name's own bytes;
    // empty when the table has no file of that side.
    QByteArray full_path(int row, Side side) const;
    // The text that Copy Full Path copies for a row: the path of the side the table lists, or in a
    // table of pairs the left path and the right path on two lines; shown as any path is shown.
    QString full_path_text(int row) const;
    // What Copy Full Path copies from the menu of a row: the full paths of every selected row, in
    // the order shown, one row after another by LF as the copied cells are, when the row is one
    // of them; otherwise the row's own.
    QString full_paths_text(int row) const;
    // The rows that hold a selected cell, in the order shown.
    std::vector<int> selected_rows() const;
    // Copy Full Path: that text, and the files' addresses with the names' own bytes.
    void copy_full_path(int row);
    // Opens a side's file of the row with the desktop's default application.
    void open_file(int row, Side side);
    // Opens the folder that holds the row's file (the left one where both sides have it).
    void open_containing_folder(int row);
    // Starts the file comparison tool on the row's pair.
    void compare_pair(int row);
    // Enter or a double-click: compares a pair, or opens the file of a table of one side.
    void activate_row(int row);
    // The context menu of a row, built afresh each time.
    QMenu* make_row_menu(int row);
    // The menu of the current row, opened from the keyboard on the row's cell.
    void show_current_row_menu();
    // Copy to Right or Left, Move to Trash, Compare Again: on the selected rows where the row is
    // one of them, otherwise on the row. Afterwards the grid shows the table as it is now, and the
    // viewer closes when the table has no entries left.
    void act(RowAction action, int row);
    // Shows the table anew when an action, here or in another view, moved its entries since the
    // grid was filled, so that no row stands for an entry it no longer is; the viewer closes when
    // the table has no entries left. True when it did.
    bool follow_tables();
    // The width of the fixed column of entry numbers, in pixels.
    int number_column_width() const;

    static constexpr double kCornerWidth = 500;

    // The nearest whole number, an exact half going to the even neighbour.
    static double round_half_even(double x);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_headings(const QStringList& headings);
    void unload();
    void show_table_anew();
    void lay_out();
    bool is_pair_table() const;
    void fit_columns_to_contents();
    void sort_by_entry_number();
    void show_row_menu(const QPoint& position);
    void open_native(const QByteArray& native_path);
    // The side of the files of a table of one side; the left one in a table of pairs.
    Side listed_side() const;

    TableContext& ctx_;
    QTableView* grid_;
    QPushButton* close_button_;
    TableModel* model_;
    QWidget* corner_ = nullptr;
    QString corner_text_;
    int kind_ = -1;
    // The roots as they were when the viewer loaded: the viewer never follows later changes.
    QString left_root_;
    QString right_root_;
    int number_width_ = 0;
    bool close_after_load_ = false;
    bool unloaded_ = false;
    // The state's generation and revision when the grid was filled.
    std::uint64_t filled_generation_ = 0;
    std::uint64_t filled_revision_ = 0;
};

}  // namespace quorlin
