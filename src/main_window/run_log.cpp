#include "main_window/run_log.h"

#include "main_window/log_view.h"

#include <QEvent>

namespace quorlin {

namespace {

// The paths of a store, as the box's lines: the store lives as long as a line refers to it.
class StoreLines : public LineSource {
public:
    explicit StoreLines(std::shared_ptr<const PathStore> store) : store_(std::move(store)) {}
    Pieces pieces(std::uint32_t number) const override {
        const PathStore::Pieces path = store_->pieces(number);
        return Pieces{path.folder, path.name};
    }

private:
    std::shared_ptr<const PathStore> store_;
};

}  // namespace

RunLog::RunLog(LogView* box) : QObject(box), box_(box) {
    // The zero timer fires as soon as control is back in an event loop.
    flush_timer_.setSingleShot(true);
    flush_timer_.setInterval(0);
    connect(&flush_timer_, &QTimer::timeout, this, &RunLog::flush);
    box_->installEventFilter(this);
    box_->viewport()->installEventFilter(this);
}

void RunLog::update_log(const QString& line) {
    box_->append_line(line);
    note_line();
}

void RunLog::update_log_path(const std::shared_ptr<const PathStore>& store, qsizetype slot,
                             const QString& tail) {
    // A source the box still holds holds its store, so the store it names is the one it had.
    std::shared_ptr<const LineSource> lines = lines_of_store_.lock();
    if (!lines || store_ != store.get()) {
        lines = std::make_shared<StoreLines>(store);
        lines_of_store_ = lines;
        store_ = store.get();
    }
    box_->append_line(lines, static_cast<std::uint32_t>(slot), tail);
    note_line();
}

void RunLog::note_line() {
    caret_due_ = true;
    if (!flush_timer_.isActive()) {
        flush_timer_.start();
    }
}

void RunLog::clear() {
    caret_due_ = false;
    flush_timer_.stop();
    box_->clear();
}

QString RunLog::text() {
    flush();
    return box_->text();
}

void RunLog::write_text(const std::function<void(QStringView)>& sink) {
    flush();
    box_->write_text(sink);
}

void RunLog::flush() {
    if (!caret_due_) {
        return;
    }
    flush_timer_.stop();
    caret_due_ = false;
    // The caret goes to the end; nothing stays selected.
    box_->set_caret(box_->end());
}

bool RunLog::eventFilter(QObject* watched, QEvent* event) {
    // Anything that reaches the box (a key, a click, a drop, a context menu) finds the caret at
    // the end of the lines appended before it. Painting is left alone: the window flushes before
    // it repaints, and the box keeps its scroll bars in line itself.
    if (caret_due_ && event->type() != QEvent::Paint) {
        flush();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quorlin
