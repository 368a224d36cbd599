// The comparison run's bench program: the real main window, offscreen, over two folders.
//
//   quorlin_bench_run [--ignore-content] LEFT RIGHT
//
// It types the two folders into the boxes, sets Ignore Content, presses Start and answers the
// report box when it appears, and prints one line of key=value fields (bench/README.md):
//
//   wall_s       from the press on Start to the report box (the run's work; the box is answered
//                at once and the run's common end follows)
//   stretch_s    the longest stretch during which the window handled no events, from the first
//                pass through the run's main loop to the report box
//   peak_mib     the peak resident memory of the process
//   examined, same, different, only_left, only_right: the run's counters, for the case's check
//   boxes        how many message boxes the run showed (1: the report)

#include "bench_metrics.h"
#include "engine/compare_state.h"
#include "engine/comparison_run.h"
#include "engine/run_view.h"
#include "main_window/form1.h"
#include "platform/qt_ui_services.h"
#include "recent/recent_folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace quorlin::bench {
namespace {

// The real UI services, with the report box answered as soon as it is open, and the moment it
// opened kept.
class BenchUi : public QtUiServices {
public:
    MessageResult message_box(const QString& text, MessageButtons buttons, MessageIcon icon,
                              const QString& title) override {
        ++boxes;
        if (box_seconds < 0) {
            box_seconds = clock.seconds();
        }
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->close();
            }
        });
        return QtUiServices::message_box(text, buttons, icon, title);
    }

    Stopwatch clock;
    double box_seconds = -1;
    int boxes = 0;
};

// The main window as the run sees it, passed through unchanged, with the moment the main loop
// began noted: the run sets the progress maximum right before its first pass.
class WatchedView : public RunView {
public:
    explicit WatchedView(RunView& window) : window_(window) {}

    bool main_loop_began = false;

    QString left_folder_text() const override { return window_.left_folder_text(); }
    QString right_folder_text() const override { return window_.right_folder_text(); }
    bool ignore_content() const override { return window_.ignore_content(); }
    void enter_running_state() override { window_.enter_running_state(); }
    void leave_running_state() override { window_.leave_running_state(); }
    void set_progress_maximum(double maximum) override {
        window_.set_progress_maximum(maximum);
        main_loop_began = true;
    }
    void set_progress_value(double value) override { window_.set_progress_value(value); }
    void set_status(const QString& text) override { window_.set_status(text); }
    void set_pause_caption(const QString& caption) override { window_.set_pause_caption(caption); }
    void update_log(const QString& line) override { window_.update_log(line); }
    void reload_recent_lists() override { window_.reload_recent_lists(); }
    bool closing() const override { return window_.closing(); }

private:
    RunView& window_;
};

int usage() {
    std::fprintf(stderr, "usage: quorlin_bench_run [--ignore-content] LEFT RIGHT\n");
    return 2;
}

}  // namespace
}  // namespace quorlin::bench

int main(int argc, char** argv) {
    using namespace quorlin;
    using namespace quorlin::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    bool ignore_content = false;
    std::vector<const char*> folders;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ignore-content") == 0) {
            ignore_content = true;
        } else {
            folders.push_back(argv[i]);
        }
    }
    if (folders.size() != 2) {
        return usage();
    }

    QApplication app(argc, argv);
    QTemporaryDir settings_dir;
    RecentFolders recent(settings_dir.filePath(QStringLiteral("quorlin.ini")));
    CompareState state;
    BenchUi ui;
    Form1 window(state, ui, recent);
    ui.set_parent_window(&window);
    window.show();
    QApplication::processEvents();

    auto* left_box = window.findChild<QComboBox*>(QStringLiteral("tbp1"));
    auto* right_box = window.findChild<QComboBox*>(QStringLiteral("tbp2"));
    auto* ignore_box = window.findChild<QCheckBox*>(QStringLiteral("cxi"));
    auto* start = window.findChild<QPushButton*>(QStringLiteral("cbst"));
    if (left_box == nullptr || right_box == nullptr || ignore_box == nullptr || start == nullptr) {
        std::fprintf(stderr, "quorlin_bench_run: the main window lacks its controls\n");
        return 2;
    }
    left_box->setEditText(QString::fromLocal8Bit(folders[0]));
    right_box->setEditText(QString::fromLocal8Bit(folders[1]));
    ignore_box->setChecked(ignore_content);

    // Start runs the real comparison run, with the window watched for the start of the main loop.
    WatchedView* watched = nullptr;
    window.set_run_command([&watched](RunContext& ctx) {
        WatchedView view(ctx.view);
        watched = &view;
        RunContext run{ctx.state, view, ctx.ui, ctx.recent, ctx.block_size};
        run_comparison(run);
        watched = nullptr;
    });

    // A timer that wants to run at every turn of the event loop: the gap between two of its
    // ticks is a stretch during which the window handled no events. Stretches count from the
    // first tick of the main loop to the report box.
    double stretch = 0;
    double last_tick = -1;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = ui.clock.seconds();
        const bool in_main_loop =
            watched != nullptr && watched->main_loop_began && ui.box_seconds < 0;
        if (!in_main_loop) {
            last_tick = -1;
            return;
        }
        if (last_tick >= 0) {
            stretch = std::max(stretch, now - last_tick);
        }
        last_tick = now;
    });
    tick.start();

    ui.clock.restart();
    start->click();  // returns when the run has ended
    const double total = ui.clock.seconds();
    tick.stop();
    // The last stretch of the main loop ends when the report box opens.
    if (last_tick >= 0 && ui.box_seconds >= 0) {
        stretch = std::max(stretch, ui.box_seconds - last_tick);
    }

    print_metrics({
        {"wall_s", format_seconds(ui.box_seconds >= 0 ? ui.box_seconds : total)},
        {"total_s", format_seconds(total)},
        {"stretch_s", format_seconds(stretch)},
        {"peak_mib", format_mib(peak_mib())},
        {"examined", std::to_string(state.examined)},
        {"same", std::to_string(state.n_same)},
        {"different", std::to_string(state.n_different)},
        {"only_left", std::to_string(state.n_only_left)},
        {"only_right", std::to_string(state.n_only_right)},
        {"boxes", std::to_string(ui.boxes)},
    });
    return 0;
}
