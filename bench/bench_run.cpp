// The comparison run's bench program: the real main window, offscreen, over two folders.
//
//   quorlin_bench_run [--ignore-content] [--export FILE] [--results | --results-open] LEFT RIGHT
//
// It types the two folders into the boxes, sets Ignore Content, presses Start and answers the
// report box when it appears, and prints one line of key=value fields (bench/README.md):
//
//   wall_s       from the press on Start to the report box (the run's work; the box is answered
//                at once and the run's common end follows)
//   stretch_s    the longest stretch during which the window handled no events, from the first
//                pass through the run's main loop to the report box
//   loop_s, loop_cpu_s
//                the wall time, and the main thread's processor time, from the first pass through
//                the main loop to the report box (the main loop and the right-only pass)
//   loop_cpu_us  loop_cpu_s per left path, in microseconds
//   peak_mib     the peak resident memory of the process
//   examined, same, different, only_left, only_right: the run's counters, for the case's check
//   boxes        how many message boxes the run showed (1: the report)
//
// With --results-open, View, Results opens the results window before Start, and it stays open
// through the run. With --results, once the run has ended, View, Results opens it, and the line
// also holds:
//
//   open_s           from the click on the menu item to the window painted with the first
//                    differences shown
//   all_s            the tick on Show identical until every row is painted
//   search_s         typing the search "*-1*.t*" (about 1% of the generated names) until the
//                    matching rows are painted
//   files, search_files  the file rows of the tree, and those the search shows
//   results_run_peak_mib, results_peak_mib
//                    the peak resident memory up to the end of the run, and once the window has
//                    done all this
//
// With --export, once the run has ended, File, Export Log, With Tables writes the log and all five
// tables to FILE, and the line also holds:
//
//   run_peak_mib     the peak resident memory up to the end of the run
//   export_peak_mib  the peak resident memory during the export alone
//   export_s         the export's wall time
//   export_bytes     the size of FILE

#include "bench_metrics.h"
#include "bench_offscreen.h"
#include "bench_window.h"
#include "engine/comparison_run.h"
#include "results/results_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace quorlin::bench {
namespace {

// The main window as the run sees it, with the moment the main loop began noted (on the clock and
// in the thread's processor time): the run sets the progress maximum right before its first pass.
class WatchedView : public ForwardingView {
public:
    WatchedView(RunView& window, const Stopwatch& clock) : ForwardingView(window), clock_(clock) {}

    bool main_loop_began = false;
    double loop_began_s = -1;
    double loop_began_cpu_s = -1;

    void set_progress_maximum(double maximum) override {
        ForwardingView::set_progress_maximum(maximum);
        main_loop_began = true;
        loop_began_s = clock_.seconds();
        loop_began_cpu_s = thread_cpu_seconds();
    }

private:
    const Stopwatch& clock_;
};

// File, Export Log, With Tables, all five tables ticked in the options dialog. Returns the
// export's fields, or nothing when it did not succeed.
Metrics export_all(QWidget& window, AnsweringUi& ui, const QString& file) {
    QFile::remove(file);
    ui.export_file = file;
    auto* with_tables = window.findChild<QAction*>(QStringLiteral("with_tables_action"));
    if (with_tables == nullptr) {
        std::fprintf(stderr, "quorlin_bench_run: the main window lacks With Tables\n");
        return {};
    }
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            return;
        }
        for (const char* name : {"only_left_box", "only_right_box", "identical_box",
                                 "content_only_box", "size_and_content_box"}) {
            if (auto* box = dialog->findChild<QCheckBox*>(QString::fromLatin1(name))) {
                box->setChecked(true);
            }
        }
        if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("ok_button"))) {
            ok->click();
        }
    });
    const int boxes_before = ui.boxes;
    const double run_peak = status_kib("VmHWM") / 1024.0;
    reset_peak();
    const Stopwatch watch;
    with_tables->trigger();
    const double seconds = watch.seconds();
    const double export_peak = status_kib("VmHWM") / 1024.0;
    const qint64 bytes = QFile(file).size();
    if (ui.boxes != boxes_before + 1 || bytes <= 0) {
        std::fprintf(stderr, "quorlin_bench_run: the export did not succeed\n");
        return {};
    }
    return {{"run_peak_mib", format_mib(run_peak)},
            {"export_peak_mib", format_mib(export_peak)},
            {"export_s", format_seconds(seconds)},
            {"export_bytes", std::to_string(bytes)}};
}

// Opens the results window from the menus. Returns the window, or nullptr when it did not open.
ResultsWindow* open_results(QWidget& window) {
    auto* action = window.findChild<QAction*>(QStringLiteral("results_action"));
    if (action == nullptr) {
        return nullptr;
    }
    action->trigger();
    QCoreApplication::processEvents();
    return window.findChild<ResultsWindow*>();
}

// The results window over the finished run, timed as the user meets it: opened, every row shown,
// and one search. Returns the fields, or nothing when the window lacks a part.
Metrics time_results(QWidget& window, double run_peak) {
    const Stopwatch open_watch;
    ResultsWindow* results = open_results(window);
    if (results == nullptr) {
        std::fprintf(stderr, "quorlin_bench_run: the results window did not open\n");
        return {};
    }
    static_cast<void>(results->grab());  // lays out and paints every part of it
    const double open_s = open_watch.seconds();
    auto* identical = results->findChild<QCheckBox*>(QStringLiteral("identical_toggle"));
    auto* search = results->findChild<QLineEdit*>(QStringLiteral("search_box"));
    if (identical == nullptr || search == nullptr) {
        std::fprintf(stderr, "quorlin_bench_run: the results window lacks its toggles\n");
        return {};
    }
    const Stopwatch all_watch;
    identical->setChecked(true);
    static_cast<void>(results->grab());
    const double all_s = all_watch.seconds();
    const Stopwatch search_watch;
    search->setText(QStringLiteral("*-1*.t*"));
    static_cast<void>(results->grab());
    const double search_s = search_watch.seconds();
    const ResultsModel& model = *results->model();
    qint64 files = 0;
    qint64 shown = 0;
    for (std::uint32_t n = 1; n < model.node_count(); ++n) {
        if (!model.is_folder(n)) {
            ++files;
            shown += model.is_shown(n) ? 1 : 0;
        }
    }
    return {
        {"open_s", format_seconds(open_s)},          {"all_s", format_seconds(all_s)},
        {"search_s", format_seconds(search_s)},      {"files", std::to_string(files)},
        {"search_files", std::to_string(shown)},     {"results_run_peak_mib", format_mib(run_peak)},
        {"results_peak_mib", format_mib(peak_mib())}};
}

int usage() {
    std::fprintf(stderr,
                 "usage: quorlin_bench_run [--ignore-content] [--export FILE] "
                 "[--results | --results-open] LEFT RIGHT\n");
    return 2;
}

}  // namespace
}  // namespace quorlin::bench

int main(int argc, char** argv) {
    using namespace quorlin;
    using namespace quorlin::bench;
    bool ignore_content = false;
    bool results_after = false;
    bool results_during = false;
    QString export_file;
    std::vector<const char*> folders;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ignore-content") == 0) {
            ignore_content = true;
        } else if (std::strcmp(argv[i], "--results") == 0) {
            results_after = true;
        } else if (std::strcmp(argv[i], "--results-open") == 0) {
            results_during = true;
        } else if (std::strcmp(argv[i], "--export") == 0 && i + 1 < argc) {
            export_file = QString::fromLocal8Bit(argv[++i]);
        } else {
            folders.push_back(argv[i]);
        }
    }
    if (folders.size() != 2) {
        return usage();
    }

    use_offscreen_platform();
    QApplication app(argc, argv);
    BenchWindow bench;
    MainWindow& window = bench.window;
    AnsweringUi& ui = bench.ui;
    const CompareState& state = bench.state;

    if (!set_up_run(window, folders[0], folders[1], ignore_content)) {
        std::fprintf(stderr, "quorlin_bench_run: the main window lacks its controls\n");
        return 2;
    }

    // Start runs the real comparison run, with the window watched for the start of the main loop.
    WatchedView* watched = nullptr;
    double loop_began_s = -1;
    double loop_began_cpu_s = -1;
    window.set_run_command([&](RunContext& ctx) {
        WatchedView view(ctx.view, ui.clock);
        watched = &view;
        RunContext run{ctx.state, view, ctx.ui, ctx.block_size};
        run_comparison(run);
        loop_began_s = view.loop_began_s;
        loop_began_cpu_s = view.loop_began_cpu_s;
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

    if (results_during && open_results(window) == nullptr) {
        std::fprintf(stderr, "quorlin_bench_run: the results window did not open\n");
        return 1;
    }

    ui.clock.restart();
    start_run(window);  // returns when the run has ended
    const double total = ui.clock.seconds();
    tick.stop();
    // The last stretch of the main loop ends when the report box opens.
    if (last_tick >= 0 && ui.box_seconds >= 0) {
        stretch = std::max(stretch, ui.box_seconds - last_tick);
    }

    const double loop_s =
        ui.box_seconds >= 0 && loop_began_s >= 0 ? ui.box_seconds - loop_began_s : 0;
    const double loop_cpu_s = ui.box_cpu_seconds >= 0 && loop_began_cpu_s >= 0
                                  ? ui.box_cpu_seconds - loop_began_cpu_s
                                  : 0;
    const double loop_cpu_us =
        state.examined > 0 ? loop_cpu_s * 1e6 / static_cast<double>(state.examined) : 0;
    const double run_peak = peak_mib();
    const int boxes = ui.boxes;
    Metrics results;
    if (results_after) {
        results = time_results(window, run_peak);
        if (results.empty()) {
            return 1;
        }
    }
    Metrics exported;
    if (!export_file.isEmpty()) {
        exported = export_all(window, ui, export_file);
        if (exported.empty()) {
            return 1;
        }
    }

    Metrics metrics{
        {"wall_s", format_seconds(ui.box_seconds >= 0 ? ui.box_seconds : total)},
        {"total_s", format_seconds(total)},
        {"stretch_s", format_seconds(stretch)},
        {"loop_s", format_seconds(loop_s)},
        {"loop_cpu_s", format_seconds(loop_cpu_s)},
        {"loop_cpu_us", format_seconds(loop_cpu_us)},
        {"peak_mib", format_mib(std::max(run_peak, peak_mib()))},
        {"examined", std::to_string(state.examined)},
        {"same", std::to_string(state.n_same)},
        {"different", std::to_string(state.n_different)},
        {"only_left", std::to_string(state.n_only_left)},
        {"only_right", std::to_string(state.n_only_right)},
        {"boxes", std::to_string(boxes)},
    };
    metrics.insert(metrics.end(), results.begin(), results.end());
    metrics.insert(metrics.end(), exported.begin(), exported.end());
    print_metrics(metrics);
    return 0;
}
