#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "engine/path_store.h"

#include <functional>
#include <memory>

namespace quorlin {

class LineSource;
class LogView;

// The run log: the text of the main window's log box. Lines are appended at the end of the box,
// never by rebuilding its text, and whatever the user typed into the box stays where it is.
//
// A run appends a line for every path of a tree. Each line goes into the box at once, which costs
// about as much as storing it; what costs more (the scroll bars, the caret at the end, scrolling
// it into sight) is done once per look at the box instead of once per line: before every pump of
// the event loop (the window hooks flush() to the pump), before any input reaches the box, before
// every read of the text, and when control returns to the event loop.
//
// The box stores lines and keeps each line end as it came: the CR LF the system writes everywhere,
// and a lone CR or LF as the user typed or pasted it.
class RunLog : public QObject {
    Q_OBJECT
public:
    // The box becomes the log's parent; the log lives as long as the box.
    explicit RunLog(LogView* box);

    // Appends the line and CR LF; the caret ends at the very end and nothing stays selected. A
    // line may itself hold CR LF.
    void update_log(const QString& line);
    // The same for the path of slot `slot` of store (shown as it is) followed by tail, which the
    // box keeps as a reference to the store rather than a copy of its text.
    void update_log_path(const std::shared_ptr<const PathStore>& store, qsizetype slot,
                         const QString& tail);
    // Clear Log: the log becomes "".
    void clear();
    // The whole log, every line end as it came.
    QString text();
    // The same handed to sink in pieces, in order, without a copy of the whole.
    void write_text(const std::function<void(QStringView)>& sink);

    // Puts the caret at the end after the lines appended since the last look.
    void flush();
    // True while lines went in without the caret being put at the end yet.
    bool has_pending() const { return caret_due_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LogView* box_;
    // Appends one line with its caret and timer due.
    void note_line();

    bool caret_due_ = false;
    // The store of the last path logged, as the box's source of lines, while the box holds it.
    const PathStore* store_ = nullptr;
    std::weak_ptr<const LineSource> lines_of_store_;
    QTimer flush_timer_;
};

}  // namespace quorlin
