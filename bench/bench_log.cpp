// The log box's bench program: the lines of a content run, appended in the run's own batches into
// the log box and into QPlainTextEdit, in one process.
//
//   quorlin_bench_log LEFT RIGHT
//
// It runs the real comparison through the real main window (offscreen) over the two folders and
// keeps every line the run logs, with the batches the run hands to the box: the lines logged
// between two pumps of the event loop. Then it appends those lines, batch by batch, into a fresh
// LogView through the run log, and into a QPlainTextEdit as an output pane does (undo off, no
// wrapping, one insertion at the end per batch); after each batch both put the caret at the end.
// Both are then painted after every batch, as a run's pump paints the box (each lays out and
// draws the dozen new lines in view); the appending alone, painted once at the end, is timed too.
// It prints:
//
//   wall_s       the log box's time for all batches
//   peer_s       QPlainTextEdit's time for the same
//   appended_s, peer_appended_s: the same, painted only at the end
//   lines, batches, box_lines, peer_lines: what was appended, and the lines each widget holds
//   offset_us    the mean time of what a screen reader asks at a caret move on the full log (the
//                caret's offset and the text around it)
//   peak_mib     the peak resident memory of the process

#include "bench_metrics.h"
#include "bench_offscreen.h"
#include "bench_window.h"
#include "engine/comparison_run.h"
#include "main_window/log_view.h"
#include "main_window/run_log.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextCursor>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace quorlin::bench {
namespace {

// The main window as the run sees it, with every logged line kept.
class RecordingView : public ForwardingView {
public:
    RecordingView(RunView& window, std::vector<QString>& lines)
        : ForwardingView(window), lines_(lines) {}

    void update_log(const QString& line) override {
        lines_.push_back(line);
        ForwardingView::update_log(line);
    }
    // Every line is recorded as its text, to be replayed as such.
    void update_log_path(const std::shared_ptr<const PathStore>& store, qsizetype slot,
                         const QString& tail) override {
        update_log(store->text(slot) + tail);
    }

private:
    std::vector<QString>& lines_;
};

// The lines of one content run over the two folders, and where each batch ends.
struct Recording {
    std::vector<QString> lines;
    std::vector<std::size_t> batch_ends;
};

bool record_run(const char* left, const char* right, Recording& out) {
    BenchWindow bench;
    MainWindow& window = bench.window;
    AnsweringUi& ui = bench.ui;
    if (!set_up_run(window, left, right, false)) {
        return false;
    }
    window.set_run_command([&out](RunContext& ctx) {
        RecordingView view(ctx.view, out.lines);
        RunContext run{ctx.state, view, ctx.ui, ctx.block_size};
        run_comparison(run);
    });
    // A batch ends where the window puts the gathered lines into its box: at the start of a
    // pump. (The window's own hook is replaced; its box still takes the lines when it repaints.)
    ui.set_before_pump([&out] {
        if (out.batch_ends.empty() || out.batch_ends.back() != out.lines.size()) {
            out.batch_ends.push_back(out.lines.size());
        }
    });
    start_run(window);
    if (out.batch_ends.empty() || out.batch_ends.back() != out.lines.size()) {
        out.batch_ends.push_back(out.lines.size());
    }
    return !out.lines.empty();
}

// Draws every character the lines hold once, so that neither widget pays for loading fonts and
// glyphs that the other then finds ready.
void warm_glyphs(const Recording& rec, const QFont& font) {
    QSet<char32_t> seen;
    QString all;
    for (const QString& line : rec.lines) {
        for (const char32_t c : QStringView(line).toUcs4()) {
            if (!seen.contains(c)) {
                seen.insert(c);
                all += QString::fromUcs4(&c, 1);
            }
        }
    }
    QImage image(1000, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 1000, 100), Qt::TextWordWrap, all);
}

// The log box's size in the main window at its first showing.
constexpr int kWidth = 505;
constexpr int kHeight = 153;

// Whether each batch is also painted, as a run's pump paints it, or only the final state.
enum class Paint { EveryBatch, AtTheEnd };

double append_into_log_view(const Recording& rec, LogView& box, Paint paint) {
    auto* log = new RunLog(&box);  // owned by the box
    Stopwatch clock;
    std::size_t next = 0;
    for (const std::size_t end : rec.batch_ends) {
        for (; next < end; ++next) {
            log->update_log(rec.lines[next]);
        }
        log->flush();
        if (paint == Paint::EveryBatch) {
            QCoreApplication::processEvents();
        }
    }
    QCoreApplication::processEvents();
    return clock.seconds();
}

double append_into_plain_text_edit(const Recording& rec, QPlainTextEdit& edit, Paint paint) {
    Stopwatch clock;
    std::size_t next = 0;
    QString chunk;
    for (const std::size_t end : rec.batch_ends) {
        chunk.clear();
        for (; next < end; ++next) {
            // The report is one block with CR LF inside; a plain text box takes LF.
            const QString& line = rec.lines[next];
            chunk += line.contains(u'\r')
                         ? QString(line).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                         : line;
            chunk += u'\n';
        }
        QTextCursor cursor(edit.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(chunk);
        edit.moveCursor(QTextCursor::End);
        if (paint == Paint::EveryBatch) {
            QCoreApplication::processEvents();
        }
    }
    QCoreApplication::processEvents();
    return clock.seconds();
}

// What a screen reader asks at each caret move: the caret's offset and the text around it.
double offset_micros(LogView& box) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&box);
    QAccessibleTextInterface* text = access != nullptr ? access->textInterface() : nullptr;
    if (text == nullptr) {
        return -1;
    }
    constexpr int kAsks = 2000;
    qsizetype sink = 0;
    Stopwatch clock;
    for (int i = 0; i < kAsks; ++i) {
        const int at = text->cursorPosition();
        sink += text->text(0, 10).size() + text->text(std::max(0, at - 40), at).size();
        sink += text->characterCount();
    }
    const double seconds = clock.seconds();
    return sink > 0 ? seconds * 1e6 / kAsks : -1;
}

}  // namespace
}  // namespace quorlin::bench

int main(int argc, char** argv) {
    using namespace quorlin;
    using namespace quorlin::bench;
    use_offscreen_platform();
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorlin_bench_log LEFT RIGHT\n");
        return 2;
    }
    QApplication app(argc, argv);
    Recording rec;
    if (!record_run(argv[1], argv[2], rec)) {
        std::fprintf(stderr, "quorlin_bench_log: the run logged nothing\n");
        return 2;
    }

    warm_glyphs(rec, QApplication::font());

    // Each widget is filled afresh three times: once painted only at the end, and twice painted
    // after every batch, the two widgets taking turns; the second turn counts, so that neither
    // finds glyphs ready that the other drew.
    struct Filled {
        double seconds = 0;
        qsizetype lines = 0;
        double offset_us = 0;
    };
    const auto fill_box = [&rec](Paint paint) {
        LogView box;
        box.resize(kWidth, kHeight);
        box.show();
        QApplication::processEvents();
        Filled out;
        out.seconds = append_into_log_view(rec, box, paint);
        out.lines = box.line_count();
        out.offset_us = offset_micros(box);
        return out;
    };
    const auto fill_edit = [&rec](Paint paint) {
        QPlainTextEdit edit;
        edit.setUndoRedoEnabled(false);
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(kWidth, kHeight);
        edit.show();
        QApplication::processEvents();
        Filled out;
        out.seconds = append_into_plain_text_edit(rec, edit, paint);
        out.lines = edit.document()->blockCount();
        return out;
    };
    const Filled box_appended = fill_box(Paint::AtTheEnd);
    const Filled edit_appended = fill_edit(Paint::AtTheEnd);
    fill_box(Paint::EveryBatch);
    fill_edit(Paint::EveryBatch);
    const Filled box = fill_box(Paint::EveryBatch);
    const Filled edit = fill_edit(Paint::EveryBatch);

    print_metrics({
        {"wall_s", format_seconds(box.seconds)},
        {"peer_s", format_seconds(edit.seconds)},
        {"appended_s", format_seconds(box_appended.seconds)},
        {"peer_appended_s", format_seconds(edit_appended.seconds)},
        {"lines", std::to_string(rec.lines.size())},
        {"batches", std::to_string(rec.batch_ends.size())},
        {"box_lines", std::to_string(std::min(box.lines, box_appended.lines))},
        {"peer_lines", std::to_string(std::min(edit.lines, edit_appended.lines))},
        {"offset_us", std::to_string(box.offset_us)},
        {"peak_mib", format_mib(peak_mib())},
    });
    return 0;
}
