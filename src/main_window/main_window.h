#pragma once

#include "engine/compare_state.h"
#include "engine/comparison_run.h"
#include "engine/run_view.h"
#include "filters/filter_options.h"
#include "main_window/filter_settings.h"
#include "main_window/main_window_layout.h"
#include "platform/ui_services.h"
#include "recent/recent_folders.h"
#include "tables/table_commands.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace quorlin {

class LogView;
class ResultsWindow;
class RunLog;
class SeparatorLine;

// The main window: the two folder boxes with their browse buttons, the command buttons, the
// status line, the run log, the table selector with Show, the progress bar, and the File and Help
// menus. It is the run's view of the window (RunView) and hands each command to the code that
// owns it: the run and its control to the engine, Show and the exports to the tables.
//
// Closing while a run is on the stack does not destroy anything the run still uses: the window
// marks itself closing, refuses the close, and closes for real once the last run has unwound.
class MainWindow : public QMainWindow, public RunView {
    Q_OBJECT
public:
    // The comparison run that Start calls; the tests put a scripted one in its place.
    using RunCommand = std::function<void(RunContext&)>;

    // Runs the start-up sequence: the recent lists, the selector's items, the idle state, the
    // comparison state reset, an empty log and the two default folders.
    MainWindow(CompareState& state, UiServices& ui, RecentFolders& recent,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The idle state of the controls (Reset's first half).
    void reset_controls();

    RunLog& run_log() { return *log_; }
    const MainWindowLayout& layout_model() const { return layout_; }
    // The progress bar's real values.
    double progress_minimum() const { return progress_minimum_; }
    double progress_maximum() const { return progress_maximum_; }
    double progress_value() const { return progress_value_; }
    // How many runs are on the stack right now (more than one after a Reset and a new Start inside
    // a run).
    int runs_in_progress() const { return runs_in_progress_; }
    void set_run_command(RunCommand command) { run_command_ = std::move(command); }
    // The table Show opens: the selector's item whose text the selector shows, -1 for none.
    int selected_table() const;
    // The filters the next Start applies: those of the settings store at start-up, then those of
    // the Filters dialog's last OK.
    const FilterOptions& filters() const { return filters_; }
    // The context Start hands the run, with the filters in force now; a run keeps its own copy.
    RunContext run_context();

    // Puts the folders given on the command line into the folder boxes: the first into the left
    // box, a second into the right box. A box with no folder given keeps its text.
    void set_folder_box_texts(const QStringList& folders);
    // Refills both folder boxes' lists from the recent folders, left then right; the boxes keep
    // their texts.
    void reload_recent_lists();

    // The built-in default folder of both boxes: the user's home folder with its trailing
    // separator.
    static QString default_folder();
    // The 21 lines of the About box, joined by CR LF.
    static QString about_text();

    // RunView.
    QString left_folder_text() const override;
    QString right_folder_text() const override;
    bool ignore_content() const override;
    void enter_running_state() override;
    void leave_running_state() override;
    void set_progress_maximum(double maximum) override;
    void set_progress_value(double value) override;
    void set_status(const QString& text) override;
    void set_pause_caption(const QString& caption) override;
    void update_log(const QString& line) override;
    void update_log_path(const std::shared_ptr<const PathStore>& store, qsizetype slot,
                         const QString& tail) override;
    void record_recent_folders(const QString& left_root, const QString& right_root) override;
    bool closing() const override { return closing_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Side { Left, Right };

    void build_controls();
    void build_menus();
    void set_focus_order();
    void set_tooltips();
    void set_accessible_names();
    // The window's push buttons, in focus order.
    std::array<QPushButton*, 8> push_buttons() const {
        return {left_browse_button_, right_browse_button_, start_button_, stop_button_,
                pause_button_,       clear_log_button_,    reset_button_, show_button_};
    }
    // The first enabled button, in focus order, whose caption has this access key.
    QPushButton* button_for_access_key(const QKeySequence& key) const;
    void load_window();
    // The eight controls that a run locks and unlocks, in the order a run switches them: Start,
    // Stop, Pause, the folder boxes, the browse buttons and Ignore Content.
    void set_controls_running(bool running);
    // Whether the keyboard focus is on Start, Stop or Pause, or on no control.
    bool focus_on_run_buttons() const;
    // Fills a folder box from a dragged local folder or file; true when the event was one.
    bool drop_on_folder_box(QComboBox* box, QEvent* event);

    // The commands. Stop, Pause/Resume and the exports go straight to the code that owns them
    // through the two helpers.
    void start();
    void clear_log();
    void reset();
    void browse(Side side);
    void show_selected_table();
    // Opens the Filters dialog; its OK puts the filters in force from the next Start and saves
    // them in the settings store.
    void edit_filters();
    // Shows whether any filter is in force, with the filters in the indicator's tooltip.
    void show_filters();
    // Opens the results window, or raises it when it is open.
    void show_results();
    void about();
    void exit();
    void with_run_context(void (*command)(RunContext&));
    void with_table_context(void (*command)(TableContext&));

    // Runs one command; nothing it throws leaves the event handler.
    void guarded(const std::function<void()>& command);
    TableContext table_context();
    void load_recent_list(QComboBox* box, const QString& section);
    void show_progress();
    // Puts the last text given to set_status into the status label.
    void show_status();
    // Hands the status line's text to assistive technology, a few times a second during a run.
    void describe_status();
    void show_pending_progress();
    void apply_layout();

    CompareState& state_;
    UiServices& ui_;
    RecentFolders& recent_;
    FilterSettings filter_settings_;
    FilterOptions filters_;
    RunCommand run_command_;
    MainWindowLayout layout_;

    // Each control's object name is its member's name without the trailing underscore.
    QWidget* client_ = nullptr;            // the client area that holds every control
    SeparatorLine* dark_line_ = nullptr;   // dark line under the menu bar
    SeparatorLine* light_line_ = nullptr;  // light line under the menu bar
    QGroupBox* folder_frame_ = nullptr;    // "Dir" frame around the folder boxes
    QComboBox* left_folder_box_ = nullptr;
    QComboBox* right_folder_box_ = nullptr;
    QPushButton* left_browse_button_ = nullptr;
    QPushButton* right_browse_button_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QPushButton* pause_button_ = nullptr;
    QPushButton* clear_log_button_ = nullptr;
    QPushButton* reset_button_ = nullptr;
    QCheckBox* ignore_content_box_ = nullptr;
    QGroupBox* status_frame_ = nullptr;
    QLabel* status_label_ = nullptr;  // the status line, in the "Status" frame
    // "Filters on", at the right end of the "Status" frame, while any filter is in force.
    QLabel* filters_label_ = nullptr;
    QGroupBox* log_frame_ = nullptr;
    LogView* log_box_ = nullptr;  // the log box, over the "Log" frame
    QComboBox* table_selector_ = nullptr;
    QPushButton* show_button_ = nullptr;
    QProgressBar* progress_bar_ = nullptr;
    RunLog* log_ = nullptr;  // writes the run's lines into the log box

    QMenu* file_menu_ = nullptr;
    QMenu* export_log_menu_ = nullptr;          // File > Export Log
    QAction* with_tables_action_ = nullptr;     // Export Log > With Tables: asks which tables
    QAction* without_tables_action_ = nullptr;  // Export Log > Without Tables: the log alone
    QAction* filters_action_ = nullptr;         // File > Filters: the Filters dialog
    QAction* exit_action_ = nullptr;
    QMenu* view_menu_ = nullptr;
    QAction* results_action_ = nullptr;  // View > Results: the results window, not modal
    QPointer<ResultsWindow> results_window_;
    QMenu* help_menu_ = nullptr;
    QAction* about_action_ = nullptr;

    double progress_minimum_ = 0;
    double progress_maximum_ = 1;
    double progress_value_ = 0;
    bool progress_pending_ = false;  // progress_value_ is yet to reach the bar

    QString status_text_;
    bool status_pending_ = false;
    QElapsedTimer since_status_described_;  // since the description last changed
    QTimer status_description_timer_;       // brings the description up to date

    int runs_in_progress_ = 0;
    bool closing_ = false;
};

}  // namespace quorlin
