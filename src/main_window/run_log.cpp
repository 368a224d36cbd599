#include "main_window/run_log.h"

#include "main_window/log_view.h"

#include <QEvent>

namespace quorlin {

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
