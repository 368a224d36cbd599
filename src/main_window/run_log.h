#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QPlainTextEdit;

namespace quorlin {

// The run log: the text of the main window's log box. Lines are appended at the end of the box,
// never by rebuilding its text, and whatever the user typed into the box stays where it is.
//
// A run appends a line for every path of a tree, so lines appended between two looks at the box
// are gathered and inserted in one go. Nobody can tell: the gathered lines are put in place before
// every pump of the event loop (the window hooks flush() to the pump), before any input reaches the
// box, before every read of the text, and when control returns to the event loop. Each append is
// then O(1) and the box lays out and scrolls once per batch instead of once per line.
//
// The box stores paragraphs; at this boundary a paragraph end is CR LF, the line end the system
// writes everywhere.
class RunLog : public QObject {
    Q_OBJECT
public:
    // The box becomes the log's parent; the log lives as long as the box.
    explicit RunLog(QPlainTextEdit* box);

    // Appends the line and CR LF; the caret ends at the very end and nothing stays selected. A
    // line may itself hold CR LF.
    void update_log(const QString& line);
    // Clear Log: the log becomes "".
    void clear();
    // The whole log, every line end as CR LF.
    QString text();

    // Puts the lines gathered since the last look into the box.
    void flush();
    // True while lines are gathered, or went in without the caret being put at the end yet.
    bool has_pending() const { return !pending_.isEmpty() || caret_due_; }

    // The most lines gathered before they go into the box anyway.
    static constexpr int kMaxBatchLines = 2048;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void insert_pending();

    QPlainTextEdit* box_;
    QString pending_;  // gathered lines, each ending in CR LF
    int pending_lines_ = 0;
    bool caret_due_ = false;
    QTimer flush_timer_;
};

}  // namespace quorlin
