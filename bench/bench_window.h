#pragma once

#include "bench_metrics.h"
#include "engine/compare_state.h"
#include "engine/run_view.h"
#include "main_window/main_window.h"
#include "platform/qt_ui_services.h"
#include "recent/recent_folders.h"

#include <QString>
#include <QTemporaryDir>

namespace quorlin::bench {

// The processor time of the calling thread.
double thread_cpu_seconds();

// The real UI services, with every message box answered as soon as it is open, and the moment the
// first one opened kept (on the clock and in the thread's processor time). The save dialog of an
// export answers with export_file at once.
class AnsweringUi : public QtUiServices {
public:
    MessageResult message_box(const QString& text, MessageButtons buttons, MessageIcon icon,
                              const QString& title) override;
    bool show_save_dialog() override;

    Stopwatch clock;
    double box_seconds = -1;
    double box_cpu_seconds = -1;
    int boxes = 0;
    QString export_file;
};

// The main window as the run sees it, every call passed through unchanged; a bench overrides the
// calls it watches.
class ForwardingView : public RunView {
public:
    explicit ForwardingView(RunView& window) : window_(window) {}

    QString left_folder_text() const override { return window_.left_folder_text(); }
    QString right_folder_text() const override { return window_.right_folder_text(); }
    bool ignore_content() const override { return window_.ignore_content(); }
    void enter_running_state() override { window_.enter_running_state(); }
    void leave_running_state() override { window_.leave_running_state(); }
    void set_progress_maximum(double maximum) override { window_.set_progress_maximum(maximum); }
    void set_progress_value(double value) override { window_.set_progress_value(value); }
    void set_status(const QString& text) override { window_.set_status(text); }
    void set_pause_caption(const QString& caption) override { window_.set_pause_caption(caption); }
    void update_log(const QString& line) override { window_.update_log(line); }
    void update_log_path(const std::shared_ptr<const PathStore>& store, qsizetype slot,
                         const QString& tail) override {
        window_.update_log_path(store, slot, tail);
    }
    void record_recent_folders(const QString& left_root, const QString& right_root) override {
        window_.record_recent_folders(left_root, right_root);
    }
    bool closing() const override { return window_.closing(); }

private:
    RunView& window_;
};

// The real main window over a fresh comparison state and a recent-folder store of its own, shown
// on the offscreen platform, its message boxes answered.
struct BenchWindow {
    BenchWindow();

    QTemporaryDir settings_dir;
    RecentFolders recent;
    CompareState state;
    AnsweringUi ui;
    MainWindow window;
};

// Types the two folders into the shown window's boxes and sets Ignore Content; false when the
// window lacks its controls. start_run() then presses Start and returns when the run has ended.
bool set_up_run(MainWindow& window, const char* left, const char* right, bool ignore_content);
void start_run(MainWindow& window);

}  // namespace quorlin::bench
