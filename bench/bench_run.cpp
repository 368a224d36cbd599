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
#include "bench_window.h"
#include "engine/comparison_run.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace quorlin::bench {
namespace {

// The main window as the run sees it, with the moment the main loop began noted: the run sets the
// progress maximum right before its first pass.
class WatchedView : public ForwardingView {
public:
    using ForwardingView::ForwardingView;

    bool main_loop_began = false;

    void set_progress_maximum(double maximum) override {
        ForwardingView::set_progress_maximum(maximum);
        main_loop_began = true;
    }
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
    BenchWindow bench;
    Form1& window = bench.window;
    AnsweringUi& ui = bench.ui;
    const CompareState& state = bench.state;

    if (!set_up_run(window, folders[0], folders[1], ignore_content)) {
        std::fprintf(stderr, "quorlin_bench_run: the main window lacks its controls\n");
        return 2;
    }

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
    start_run(window);  // returns when the run has ended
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
