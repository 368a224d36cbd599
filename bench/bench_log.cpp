// The log box's bench program: the lines of a content run, appended in the run's own batches into
// the log box and into QPlainTextEdit, in one process.
//
//   quorlin_bench_log LEFT RIGHT
//
// It runs the real comparison through the real main window (offscreen) over the two folders and
// keeps every line the run logs, with the batches the run hands to the box: the lines logged
// between two pumps of the event loop. Then it appends those lines, batch by batch, into a fresh
// LogView through the run log, and into a QPlainTextEdit as an output pane does (undo off, no
// wrapping, one insertion at the end per batch); after each batch both put the caret at the end
// and handle their events (layout, scroll bars, paint), as a run's pump lets them. It prints:
//
//   wall_s       the log box's time for all batches
//   peer_s       QPlainTextEdit's time for the same batches
//   lines, batches, box_lines, peer_lines: what was appended, and the lines each widget holds
//   offset_us    the mean time of what a screen reader asks at a caret move on the full log (the
//                caret's offset and the text around it)
//   peak_mib     the peak resident memory of the process

#include "bench_metrics.h"
#include "engine/compare_state.h"
#include "engine/comparison_run.h"
#include "engine/run_view.h"
#include "main_window/form1.h"
#include "main_window/log_view.h"
#include "main_window/run_log.h"
#include "platform/qt_ui_services.h"
#include "recent/recent_folders.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace quorlin::bench {
namespace {

// The real UI services, with the report box answered as soon as it is open.
class BenchUi : public QtUiServices {
public:
    MessageResult message_box(const QString& text, MessageButtons buttons, MessageIcon icon,
                              const QString& title) override {
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->close();
            }
        });
        return QtUiServices::message_box(text, buttons, icon, title);
    }
};

// The main window as the run sees it, with every logged line kept.
class RecordingView : public RunView {
public:
    RecordingView(RunView& window, std::vector<QString>& lines) : window_(window), lines_(lines) {}

    QString left_folder_text() const override { return window_.left_folder_text(); }
    QString right_folder_text() const override { return window_.right_folder_text(); }
    bool ignore_content() const override { return window_.ignore_content(); }
    void enter_running_state() override { window_.enter_running_state(); }
    void leave_running_state() override { window_.leave_running_state(); }
    void set_progress_maximum(double maximum) override { window_.set_progress_maximum(maximum); }
    void set_progress_value(double value) override { window_.set_progress_value(value); }
    void set_status(const QString& text) override { window_.set_status(text); }
    void set_pause_caption(const QString& caption) override { window_.set_pause_caption(caption); }
    void update_log(const QString& line) override {
        lines_.push_back(line);
        window_.update_log(line);
    }
    void reload_recent_lists() override { window_.reload_recent_lists(); }
    bool closing() const override { return window_.closing(); }

private:
    RunView& window_;
    std::vector<QString>& lines_;
};

// The lines of one content run over the two folders, and where each batch ends.
struct Recording {
    std::vector<QString> lines;
    std::vector<std::size_t> batch_ends;
};

bool record_run(const char* left, const char* right, Recording& out) {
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
        return false;
    }
    left_box->setEditText(QString::fromLocal8Bit(left));
    right_box->setEditText(QString::fromLocal8Bit(right));
    ignore_box->setChecked(false);
    window.set_run_command([&out](RunContext& ctx) {
        RecordingView view(ctx.view, out.lines);
        RunContext run{ctx.state, view, ctx.ui, ctx.recent, ctx.block_size};
        run_comparison(run);
    });
    // A batch ends where the window puts the gathered lines into its box: at the start of a
    // pump. (The window's own hook is replaced; its box still takes the lines when it repaints.)
    ui.set_before_pump([&out] {
        if (out.batch_ends.empty() || out.batch_ends.back() != out.lines.size()) {
            out.batch_ends.push_back(out.lines.size());
        }
    });
    start->click();
    if (out.batch_ends.empty() || out.batch_ends.back() != out.lines.size()) {
        out.batch_ends.push_back(out.lines.size());
    }
    return !out.lines.empty();
}

// The log box's size in the main window at its first showing.
constexpr int kWidth = 505;
constexpr int kHeight = 153;

double append_into_log_view(const Recording& rec, LogView& box) {
    auto* log = new RunLog(&box);  // owned by the box
    Stopwatch clock;
    std::size_t next = 0;
    for (const std::size_t end : rec.batch_ends) {
        for (; next < end; ++next) {
            log->update_log(rec.lines[next]);
        }
        log->flush();
        QCoreApplication::processEvents();
    }
    return clock.seconds();
}

double append_into_plain_text_edit(const Recording& rec, QPlainTextEdit& edit) {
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
        QCoreApplication::processEvents();
    }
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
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

    LogView box;
    box.resize(kWidth, kHeight);
    box.show();
    QApplication::processEvents();
    const double box_s = append_into_log_view(rec, box);

    QPlainTextEdit edit;
    edit.setUndoRedoEnabled(false);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(kWidth, kHeight);
    edit.show();
    QApplication::processEvents();
    const double edit_s = append_into_plain_text_edit(rec, edit);

    print_metrics({
        {"wall_s", format_seconds(box_s)},
        {"peer_s", format_seconds(edit_s)},
        {"lines", std::to_string(rec.lines.size())},
        {"batches", std::to_string(rec.batch_ends.size())},
        {"box_lines", std::to_string(box.line_count())},
        {"peer_lines", std::to_string(edit.document()->blockCount())},
        {"offset_us", std::to_string(offset_micros(box))},
        {"peak_mib", format_mib(peak_mib())},
    });
    return 0;
}
