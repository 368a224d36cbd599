#include "main_window/run_log.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

namespace quorlin {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

}  // namespace

RunLog::RunLog(QPlainTextEdit* box) : QObject(box), box_(box) {
    // The zero timer fires as soon as control is back in an event loop.
    flush_timer_.setSingleShot(true);
    flush_timer_.setInterval(0);
    connect(&flush_timer_, &QTimer::timeout, this, &RunLog::flush);
    box_->installEventFilter(this);
    box_->viewport()->installEventFilter(this);
}

void RunLog::update_log(const QString& line) {
    pending_ += line;
    pending_ += kLineEnd;
    // The box takes a few microseconds per line it is given; a batch is kept small enough that putting
    // it in never holds the window for long, however fast the lines come. Nobody can look at the
    // box meanwhile, so the caret waits for the next look.
    if (++pending_lines_ >= kMaxBatchLines) {
        insert_pending();
    }
    if (!flush_timer_.isActive()) {
        flush_timer_.start();
    }
}

void RunLog::clear() {
    pending_.clear();
    pending_lines_ = 0;
    caret_due_ = false;
    flush_timer_.stop();
    box_->clear();
}

QString RunLog::text() {
    flush();
    // The raw text keeps every character as stored (no-break spaces included) and separates the
    // paragraphs with U+2029, which is the log's CR LF. A line break the user typed inside a
    // paragraph (Shift+Enter, U+2028) shows as a new line too, so it is a CR LF as well.
    QString text = box_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, kLineEnd);
    text.replace(QChar::LineSeparator, kLineEnd);
    return text;
}

void RunLog::flush() {
    if (!has_pending()) {
        return;
    }
    flush_timer_.stop();
    insert_pending();
    // The caret goes to the end; setting a fresh cursor drops any selection.
    caret_due_ = false;
    QTextCursor cursor(box_->document());
    cursor.movePosition(QTextCursor::End);
    box_->setTextCursor(cursor);
    box_->ensureCursorVisible();
}

void RunLog::insert_pending() {
    if (pending_.isEmpty()) {
        return;
    }
    // Taken out first: the box may see events while the text goes in, and those must find
    // nothing left to insert.
    const QString batch = std::exchange(pending_, QString());
    pending_lines_ = 0;
    caret_due_ = true;
    QTextCursor cursor(box_->document());
    cursor.movePosition(QTextCursor::End);
    // insertText turns each CR LF (and each lone CR or LF) into a paragraph end.
    cursor.insertText(batch);
}

bool RunLog::eventFilter(QObject* watched, QEvent* event) {
    // Anything that reaches the box (a key, a click, a drop, a context menu) sees the gathered
    // lines in place first. Painting is left alone: the window flushes before it repaints.
    if (has_pending() && event->type() != QEvent::Paint) {
        flush();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quorlin
