#pragma once

#include "actions/row_actions.h"
#include "results/results_model.h"
#include "tables/table_context.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTreeView;

namespace quorlin {

// The results window: both trees in one folder tree, each path with its state (a colour of a
// palette that colour-blind readers tell apart and a mark), a bar of toggles and a search box to
// choose what shows, and the run's counts and roots in its status line. It is not modal and stays
// open across runs: while it is visible it shows the state's latest run, taken anew from the
// main thread at most a few times a second. During a run that goes on, the tree is taken anew
// only while that costs less than kRunRefreshBudget, and the status line's counts follow the run
// in any case; a larger tree follows at a pause or at the run's end, so that the window never
// holds up a run for long.
//
// Folders whose subtree holds a difference start open, down to the first differences, up to a
// screenful or two of rows; the others start closed. What the user opens or closes stays so while
// the run and its later refreshes go on.
class ResultsWindow : public QWidget {
    Q_OBJECT

public:
    explicit ResultsWindow(TableContext ctx, QWidget* parent = nullptr);
    ~ResultsWindow() override;

    // Takes the state anew when it holds what the window does not show yet.
    void refresh_if_stale();

    ResultsModel* model() const { return model_; }
    QTreeView* tree() const { return tree_; }

    enum class Side { Left, Right };

    // The node of the current row, ResultsModel::kNone for none.
    std::uint32_t current_node() const;
    // Makes a node the current row, opening the folders above it.
    void go_to(std::uint32_t node);
    // Alt+Down and Alt+Up: the next or the previous file that is not identical (or folder that
    // could not be read), in the order shown, folders opened as needed. False when there is none.
    bool go_to_difference(bool forward);
    // Enter or a double-click: compares a pair in the file comparison tool, opens the file of one
    // side, or opens or closes a folder.
    void activate(std::uint32_t node);
    // The selected rows' relative paths, shown as the run shows them, one a line.
    QString selected_paths_text() const;
    void copy_selection();
    // The full native path of a side's file or folder; empty where that side has none.
    QByteArray full_path(std::uint32_t node, Side side) const;
    void copy_full_path(std::uint32_t node);
    void open_file(std::uint32_t node, Side side);
    void open_containing_folder(std::uint32_t node);
    void compare_pair(std::uint32_t node);
    // The context menu of a row, built afresh each time.
    QMenu* make_row_menu(std::uint32_t node);
    // Copy to Right or Left, Move to Trash, Compare Again, as in the table viewer: on the selected
    // rows where the row is one of them, otherwise on the row; a folder stands for the files below
    // it that the window shows. Delete takes the left files, or the right ones where the rows have
    // none on the left; Shift+Delete the right ones. Where another view's action moved the tables
    // since the tree was taken, the rows are first found again by their paths. Afterwards the
    // tree shows the tables as they are now, with the open folders, the place and the scrolling
    // kept, and any table viewer open shows its table anew.
    void act(RowAction action, std::uint32_t node);

    // The status line's text.
    QString status_text() const;
    // The longest a refresh may hold up a run that goes on, in milliseconds.
    void set_run_refresh_budget(double ms) { run_refresh_budget_ = ms; }

    // The rows shown at most once folders open by themselves.
    static constexpr std::uint32_t kOpenRowBudget = 2000;
    // The shortest time between two refreshes during a run, in milliseconds.
    static constexpr int kRefreshInterval = 250;
    // The longest a refresh may hold up a run that goes on at first, in milliseconds: a larger
    // tree is brought up to date when the run pauses or ends.
    static constexpr double kRunRefreshBudget = 15;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void refresh();
    void apply_filter();
    // Opens the folders that start open, and those the user opened; called after every reset.
    void open_folders();
    void show_row_menu(const QPoint& position);
    void remember(const QModelIndex& index, bool open);
    void open_native(const QByteArray& native_path);
    void update_status();
    // The selected rows, in the order shown.
    std::vector<std::uint32_t> selected_nodes() const;
    // The files an action on the row takes: see act().
    std::vector<std::uint32_t> acted_files(std::uint32_t node) const;
    // The node of a shown row by its relative path; kNone where it is not shown.
    std::uint32_t shown_node(const QString& path) const;
    // What an action keeps in view: the open folders (noted as the user's own), the scrolling,
    // and the row to stay on: the current one, or else the first row after the rows acted on,
    // the one before them, or a folder above, whichever is still shown afterwards.
    struct KeptView {
        QStringList rows;
        int scrolled = 0;
    };
    KeptView keep_view(std::uint32_t node, const std::vector<std::uint32_t>& files);
    void restore_view(const KeptView& kept);

    TableContext ctx_;
    ResultsModel* model_;
    QTreeView* tree_ = nullptr;
    QCheckBox* identical_toggle_ = nullptr;
    QCheckBox* only_left_toggle_ = nullptr;
    QCheckBox* only_right_toggle_ = nullptr;
    QCheckBox* different_toggle_ = nullptr;
    QLineEdit* search_box_ = nullptr;
    QLabel* legend_ = nullptr;
    QLabel* status_label_ = nullptr;
    QTimer refresh_timer_;

    // Folders the user opened (true) or closed (false), by relative path, for this run.
    QHash<QString, bool> chosen_;
    std::uint64_t chosen_generation_ = 0;
    bool opening_ = false;  // folders are being opened by the window itself
    bool deferred_ = false;
    bool shown_before_ = false;
    double run_refresh_budget_ = kRunRefreshBudget;  // the tree waits for the run to pause or end
};

}  // namespace quorlin
