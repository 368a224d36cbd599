// The result tables' bench program.
//
//   quorlin_bench_tables viewer N   opens the table viewer (offscreen) on a table of N entries,
//                                   paints its top and bottom and closes it; then, as the peer,
//                                   only splits the same entries into their fields
//   quorlin_bench_tables sort N     opens the viewer (offscreen) on the same table, clicks the Path
//                                   heading and times the click until the sorted rows are painted;
//                                   prints the first and the last path shown
//   quorlin_bench_tables paths N FILE
//                                   writes the paths of that table to FILE, one a line, for the
//                                   peer of the sort
//   quorlin_bench_tables export N... FILE
//                                   composes and writes the export of a table of each N entries to
//                                   FILE, in 15 rounds of all sizes, each as many times a round
//                                   as it is smaller than the largest: wall_s is the median of
//                                   the largest, each tN_s the best of its size's times
//
// Both print one line of key=value fields (bench/README.md).

#include "bench_metrics.h"
#include "bench_offscreen.h"
#include "engine/compare_state.h"
#include "platform/ui_services.h"
#include "tables/log_export.h"
#include "tables/table_commands.h"
#include "tables/table_viewer.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace quorlin::bench {
namespace {

double kib_to_mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

// A pair table as a run over a large tree makes it: paths of mixed depth, two sizes.
void fill_table(ResultTable& table, qsizetype n) {
    table.reserve(n);
    for (qsizetype i = 1; i <= n; ++i) {
        const qsizetype folder = i % 997;
        add_entry(QStringLiteral("\\projects\\area-%1\\module-%2\\source-file-%3.dat&%4&%5")
                      .arg(folder % 31)
                      .arg(folder)
                      .arg(i)
                      .arg(i * 37 % 1000003)
                      .arg(i * 41 % 1000033),
                  table);
    }
}

// UI services that answer the save dialog with one file and every question with Yes.
class BenchUi : public UiServices {
public:
    explicit BenchUi(QString file) : file_(std::move(file)) {}
    void pump(PumpMode) override {}
    MessageResult message_box(const QString& text, MessageButtons, MessageIcon,
                              const QString&) override {
        last_box = text;
        return MessageResult::Yes;
    }
    FileDialogSettings& file_dialog() override { return dialog_; }
    bool show_open_dialog() override { return false; }
    bool show_save_dialog() override {
        dialog_.file_name = file_;
        return true;
    }
    QString application_title() const override { return QStringLiteral("quorlin"); }
    QString program_folder() const override { return QString(); }
    QString short_date() const override { return QStringLiteral("12/22/26"); }

    QString last_box;

private:
    QString file_;
    FileDialogSettings dialog_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int bench_viewer(qsizetype n) {
    CompareState state;
    const long before_table = status_kib("VmRSS");
    fill_table(state.identical, n);
    const long table_kib = status_kib("VmRSS") - before_table;

    BenchUi ui{QString()};
    TableContext ctx{state,    ui, nullptr, [](const QString&) {}, [] { return QString(); },
                     QString()};
    qsizetype rows = 0;
    const long before_viewer = status_kib("VmRSS");
    reset_peak();
    const Stopwatch viewer_watch;
    // Closed from its own event loop once it has been painted at its top and, scrolled, at its
    // bottom.
    QTimer::singleShot(0, [&rows] {
        if (auto* viewer = qobject_cast<TableViewer*>(QApplication::activeModalWidget())) {
            viewer->grid()->viewport()->repaint();
            viewer->grid()->scrollToBottom();
            viewer->grid()->viewport()->repaint();
            rows = viewer->grid_rows() - 1;
            viewer->close_button()->click();
        }
    });
    show_table(ctx, static_cast<int>(TableKind::Identical));
    const double viewer_s = viewer_watch.seconds();
    const long viewer_peak_kib = status_kib("VmHWM") - before_viewer;
    const double process_peak = kib_to_mib(status_kib("VmHWM"));

    // The peer: only splitting the entries into their fields, kept until all are split.
    const Stopwatch split_watch;
    {
        std::vector<QStringList> fields;
        fields.reserve(static_cast<std::size_t>(n));
        for (const QString& entry : state.identical) {
            fields.push_back(entry.split(u'&'));
        }
    }
    const double split_s = split_watch.seconds();

    print_metrics({{"wall_s", format_seconds(viewer_s)},
                   {"peer_s", format_seconds(split_s)},
                   {"peak_mib", format_mib(process_peak)},
                   {"table_mib", format_mib(kib_to_mib(table_kib))},
                   {"viewer_peak_mib", format_mib(kib_to_mib(viewer_peak_kib))},
                   {"entries", std::to_string(n)},
                   {"rows_shown", std::to_string(rows)}});
    return rows == n ? 0 : 1;
}

int bench_sort(qsizetype n) {
    CompareState state;
    fill_table(state.identical, n);
    BenchUi ui{QString()};
    TableContext ctx{state,    ui, nullptr, [](const QString&) {}, [] { return QString(); },
                     QString()};
    double sort_s = -1;
    QString first;
    QString last;
    QTimer::singleShot(0, [&] {
        auto* viewer = qobject_cast<TableViewer*>(QApplication::activeModalWidget());
        if (viewer == nullptr) {
            return;
        }
        QHeaderView* headings = viewer->grid()->horizontalHeader();
        viewer->grid()->viewport()->repaint();
        const QPoint on_path(headings->sectionViewportPosition(0) + headings->sectionSize(0) / 2,
                             headings->height() / 2);
        const Stopwatch watch;
        QTest::mouseClick(headings->viewport(), Qt::LeftButton, {}, on_path);
        viewer->grid()->viewport()->repaint();
        sort_s = watch.seconds();
        first = viewer->cell_text(1, 1);
        last = viewer->cell_text(viewer->grid_rows() - 1, 1);
        viewer->close_button()->click();
    });
    show_table(ctx, static_cast<int>(TableKind::Identical));
    print_metrics({{"wall_s", format_seconds(sort_s)},
                   {"peak_mib", format_mib(peak_mib())},
                   {"entries", std::to_string(n)},
                   {"first", first.toStdString()},
                   {"last", last.toStdString()}});
    return sort_s >= 0 ? 0 : 1;
}

int write_paths(qsizetype n, const QString& file) {
    ResultTable table;
    fill_table(table, n);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 1;
    }
    QByteArray text;
    for (const QString& entry : table) {
        text += entry.left(entry.indexOf(u'&')).toUtf8();
        text += '\n';
    }
    return out.write(text) == text.size() ? 0 : 1;
}

int bench_export(const std::vector<qsizetype>& sizes, const QString& file) {
    const qsizetype largest = *std::max_element(sizes.begin(), sizes.end());
    ResultTable all;
    fill_table(all, largest);
    const QString log =
        QStringLiteral("Starting collecting files...\r\nDone. Start comparing...\r\n");
    BenchUi ui(file);

    // One state a size, all made first: the sizes take their turns round by round, so a noisy
    // moment of the machine falls on all of them alike.
    std::vector<std::unique_ptr<CompareState>> states;
    std::vector<std::unique_ptr<TableContext>> contexts;
    for (const qsizetype n : sizes) {
        auto& state = *states.emplace_back(std::make_unique<CompareState>());
        state.identical.reserve(n);
        for (qsizetype i = 1; i <= n; ++i) {
            add_entry(all.at(i), state.identical);
        }
        contexts.push_back(std::make_unique<TableContext>(TableContext{
            // NOLINTNEXTLINE(performance-no-automatic-move): the lambda holds log by reference.
            state, ui, nullptr, [](const QString&) {}, [&log] { return log; }, QString()}));
    }

    std::vector<std::vector<double>> times(sizes.size());
    for (int round = 0; round < 15; ++round) {
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            // A smaller size runs as much more often, for as many chances of a quiet moment.
            const qsizetype repeats =
                std::max<qsizetype>(1, largest / std::max<qsizetype>(1, sizes[k]));
            for (qsizetype repeat = 0; repeat < repeats; ++repeat) {
                QFile::remove(file);
                const Stopwatch watch;
                export_log(*contexts[k], static_cast<std::int16_t>(mask_bit(TableKind::Identical)));
                times[k].push_back(watch.seconds());
                if (!ui.last_box.endsWith(QStringLiteral(" succeeded."))) {
                    std::fprintf(stderr, "the export of %lld entries failed: %s\n",
                                 static_cast<long long>(sizes[k]), qPrintable(ui.last_box));
                    return 1;
                }
            }
        }
    }

    // The run's time is the median of the largest; the growth check takes each size's best,
    // which a few milliseconds of noise cannot move.
    Metrics metrics;
    double last_s = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        if (sizes[k] == largest) {
            last_s = median(times[k]);
        }
        std::string key = std::to_string(sizes[k]);
        key.insert(key.begin(), 't');
        key.append("_s");
        metrics.emplace_back(key,
                             format_seconds(*std::min_element(times[k].begin(), times[k].end())));
    }
    metrics.insert(metrics.begin(), {"wall_s", format_seconds(last_s)});
    metrics.emplace_back("peak_mib", format_mib(peak_mib()));
    metrics.emplace_back("bytes", std::to_string(QFile(file).size()));
    print_metrics(metrics);
    return 0;
}

}  // namespace
}  // namespace quorlin::bench

int main(int argc, char** argv) {
    quorlin::bench::use_offscreen_platform();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("viewer")) {
        return quorlin::bench::bench_viewer(args.at(2).toLongLong());
    }
    if (args.size() == 3 && args.at(1) == QLatin1String("sort")) {
        return quorlin::bench::bench_sort(args.at(2).toLongLong());
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("paths")) {
        return quorlin::bench::write_paths(args.at(2).toLongLong(), args.at(3));
    }
    if (args.size() >= 4 && args.at(1) == QLatin1String("export")) {
        std::vector<qsizetype> sizes;
        for (qsizetype i = 2; i + 1 < args.size(); ++i) {
            sizes.push_back(args.at(i).toLongLong());
        }
        return quorlin::bench::bench_export(sizes, args.constLast());
    }
    std::fprintf(
        stderr,
        "usage: quorlin_bench_tables viewer N | sort N | paths N FILE | export N... FILE\n");
    return 2;
}
