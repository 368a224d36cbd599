#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

class QTextLayout;

namespace quorlin {

// The main window's log box: an editable plain-text box of unwrapped lines, built for a log that
// grows by hundreds of thousands of lines during a run. Each line is one string of a plain list,
// so appending a line costs about as much as storing it; only the lines in sight are measured and
// drawn.
//
// It edits as a plain text box does: a caret, typing, Enter, Backspace and Delete, selection with
// the mouse and with Shift and the movement keys, the clipboard (also from a context menu), both
// scroll bars and the wheel. Tab moves the focus on; there is no undo. Every line break that comes
// in (CR LF, CR, LF, U+2028, U+2029) ends a line.
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place in the text: a line, and a character offset within it.
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Appends text at the very end, whatever the caret and the selection. The box shows the change
    // at its next repaint; the scroll bars follow at the next sync() or repaint.
    void append(QStringView text);
    // The same for line followed by a line break; a line without breaks of its own is stored as
    // it is, without a copy.
    void append_line(const QString& line);
    // Empties the box.
    void clear();

    // The whole text, each line break written as line_end.
    QString text(QStringView line_end) const;
    // The same handed to sink in pieces, in order: each line, and line_end between two lines.
    void write_text(QStringView line_end, const std::function<void(QStringView)>& sink) const;
    // The whole text with LF line breaks, as a plain text box gives it.
    QString toPlainText() const { return text(u"\n"); }
    qsizetype line_count() const { return static_cast<qsizetype>(lines_.size()); }
    const QString& line(qsizetype index) const { return lines_[static_cast<std::size_t>(index)]; }

    Position caret() const { return caret_; }
    Position anchor() const { return anchor_; }
    bool has_selection() const { return anchor_ != caret_; }
    QString selected_text() const;
    // Moves the caret (and the anchor, unless extending the selection) and scrolls it into sight.
    void set_caret(Position position, bool extend = false);
    // The end of the text.
    Position end() const;
    // Replaces the selection, if any, with text at the caret, as typing or pasting does.
    void insert(QStringView text);

    // Puts the scroll bars in line with the text appended since the last sync.
    void sync();

    // Character offsets into toPlainText(), for assistive technology, and back.
    qsizetype offset_of(Position position) const;
    Position position_of(qsizetype offset) const;
    // The box of the character at position, and the position at a point, in the box's own
    // coordinates.
    QRect character_rect(Position position) const;
    Position position_at(const QPoint& point) const;
    // Selects from anchor to caret, the caret at caret.
    void set_selection(Position anchor, Position caret);

    void copy() const;
    void cut();
    void paste();
    void select_all();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    // Editing keys this box takes itself; false for the keys left to shortcuts and focus moves.
    bool handle_key(QKeyEvent* event);
    bool is_typed_text(const QKeyEvent* event) const;
    void remove_selection();
    void remove_range(Position from, Position to);
    // Removes the selection, or else the text from one position to the other.
    void remove_selection_or(Position from, Position to);

    Position next_char(Position at) const;
    Position previous_char(Position at) const;
    Position next_word(Position at) const;
    Position previous_word(Position at) const;

    int line_height() const;
    int visible_lines() const;                // whole lines in sight
    int x_of(Position at) const;              // in text coordinates, before horizontal scrolling
    Position hit(const QPoint& point) const;  // viewport coordinates
    qsizetype column_at(qsizetype line, int x) const;  // the column nearest x on the line
    // The line laid out, kept for the line last asked about.
    const QTextLayout& layout_of(qsizetype line) const;
    void ensure_caret_visible();
    void repaint_after_append();
    void restart_blink();
    // Makes the selection the text a middle click pastes, where the platform has one.
    void offer_selection() const;

    std::vector<QString> lines_{QString()};  // never empty: an empty box has one empty line
    Position caret_;
    Position anchor_;
    int preferred_x_ = -1;        // the x that moves up and down keep, -1 when unset
    int widest_ = 0;              // the widest line measured so far, in pixels
    bool lines_changed_ = false;  // appended since the last sync
    bool repaint_asked_ = false;  // an append asked for a repaint that has not come yet
    bool caret_shown_ = true;
    bool dragging_ = false;
    QBasicTimer blink_;
    mutable std::unique_ptr<QTextLayout> layout_;
    mutable qsizetype layout_line_ = -1;
    QElapsedTimer since_double_click_;  // a click soon after a double-click selects the line
};

}  // namespace quorlin
