#pragma once

#include <QAbstractScrollArea>
#include <QAccessibleEvent>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QFont>
#include <QString>
#include <QStringView>
#include <QTextLayout>

#include "main_window/log_text.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace quorlin {

// The main window's log box: an editable plain-text box of unwrapped lines, built for a log that
// grows by hundreds of thousands of lines during a run. Its text is a LogText, one string per
// line, so appending a line costs about as much as storing it; only the lines in sight are
// measured and drawn. Assistive technology reads the box through a LogViewAccessible.
//
// It edits as a plain text box does: a caret, typing, Enter, Backspace and Delete, selection with
// the mouse and with Shift and the movement keys, the clipboard (also from a context menu), both
// scroll bars and the wheel. Tab moves the focus on; there is no undo. The caret moves over
// characters as the user sees them (a letter with its combining marks is one step) and over words
// as Qt finds them; a right-to-left line is aligned to the right; an input method's composition is
// drawn at the caret; assistive technology reads offsets in O(log n) and hears of appended text.
//
// Every line break that comes in (CR LF, a lone CR, a lone LF) ends a line and is kept as it came,
// so text() gives back what went in; U+2028 and U+2029 are characters like any other, shown as a
// visible mark so that they cannot pass for a line end.
//
// Buys: log-200k 0.024 s against 0.33 s with QPlainTextEdit, undo off and one insertion a batch
// (bench/run log-200k, 4 cores).
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place in the text: a line, and a character offset within it.
    using Position = LogText::Position;

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Appends text at the very end, whatever the caret and the selection. The box shows the change
    // at its next repaint; the scroll bars follow at the next sync() or repaint.
    void append(QStringView text);
    // The same for line followed by a line break; a line without breaks of its own is stored as
    // it is, without a copy.
    void append_line(const QString& line);
    // The same for the line of source numbered number followed by tail, held as two numbers;
    // neither may hold a line break.
    void append_line(const std::shared_ptr<const LineSource>& source, std::uint32_t number,
                     const QString& tail);
    // Empties the box.
    void clear();

    // The whole text as it was handed in and typed: every line break as it came (Enter types
    // CR LF).
    QString text() const { return text_.text(); }
    // The whole text, each line break written as line_end.
    QString text(QStringView line_end) const { return text_.text(line_end); }
    // What text() gives, handed to sink in pieces, in order: each line and the break after it.
    void write_text(const std::function<void(QStringView)>& sink) const { text_.write_text(sink); }
    // The whole text with LF line breaks, as a plain text box gives it.
    QString toPlainText() const { return text(u"\n"); }
    qsizetype line_count() const { return text_.line_count(); }
    QString line(qsizetype index) const { return text_.line(index); }
    qsizetype line_size(qsizetype index) const { return text_.line_size(index); }

    Position caret() const { return caret_; }
    Position anchor() const { return anchor_; }
    bool has_selection() const { return anchor_ != caret_; }
    QString selected_text() const;
    // The text from one position to a later one, LF between lines.
    QString text_between(Position from, Position to) const { return text_.text_between(from, to); }
    // Moves the caret (and the anchor, unless extending the selection) and scrolls it into sight.
    void set_caret(Position position, bool extend = false);
    // The end of the text.
    Position end() const { return text_.end(); }
    // Replaces the selection, if any, with text at the caret, as typing or pasting does.
    void insert(QStringView text);

    // Puts the scroll bars in line with the text appended since the last sync, and tells
    // assistive technology of that text, in one insertion.
    void sync();

    // Character offsets into toPlainText(), for assistive technology, and back: O(log n).
    qsizetype offset_of(Position position) const { return text_.offset_of(position); }
    Position position_of(qsizetype offset) const { return text_.position_of(offset); }
    // The length of toPlainText(), without building it.
    qsizetype character_count() const { return text_.character_count(); }
    // The box of the character at position, and the position at a point, in the box's own
    // coordinates.
    QRect character_rect(Position position) const;
    Position position_at(const QPoint& point) const;
    // Selects from anchor to caret, the caret at caret.
    void set_selection(Position anchor, Position caret);

    void copy() const;
    void cut();
    // The context menu at the caret, as the Menu key and Shift+F10 open it.
    void open_menu_from_keyboard();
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

    // Where the box's accessibility events go: to assistive technology, while it is on. The one
    // way for a test to hear them where the platform has no accessibility bridge.
    virtual bool accessibility_active() const;
    virtual void announce(QAccessibleEvent* event) const;

private:
    // Editing keys this box takes itself; false for the keys left to shortcuts and focus moves.
    bool handle_key(QKeyEvent* event);
    bool handle_move_key(QKeyEvent* event);
    bool handle_edit_key(QKeyEvent* event);
    // Where a movement key takes the caret; x is the x that moves up and down keep.
    Position moved(QKeySequence::StandardKey move, int x);
    bool is_typed_text(const QKeyEvent* event) const;
    void remove_selection();
    void remove_range(Position from, Position to);
    // Removes the selection, or else the text from one position to the other.
    void remove_selection_or(Position from, Position to);

    // Marks the lines changed and asks for a repaint, once until the next sync.
    void note_appended();
    // Keeps where the appends since the last look began, while assistive technology listens.
    void note_appended_from(qsizetype offset);
    // Tells assistive technology of the text appended since then, as one insertion; every other
    // change and every caret move tells it first, so the events come in the order of the edits.
    void announce_appended();
    // Tells assistive technology of text that went in or came out at an offset.
    void announce_insert(qsizetype offset, QStringView text) const;
    void announce_remove(qsizetype offset, const QString& text) const;

    Position next_char(Position at) const;
    Position previous_char(Position at) const;
    Position next_word(Position at) const;
    Position previous_word(Position at) const;

    QRect caret_rect() const;  // the caret, past the composition, in the box's coordinates
    int line_height() const;
    int visible_lines() const;                // whole lines in sight
    int x_of(Position at) const;              // in text coordinates, before horizontal scrolling
    Position hit(const QPoint& point) const;  // viewport coordinates
    qsizetype column_at(qsizetype line, int x) const;  // the column nearest x on the line
    // The line laid out. Lines in sight stay laid out from one paint to the next, each until its
    // text or the font changes, so that a line is shaped once however often it is painted. The
    // reference holds until the next call.
    const QTextLayout& layout_of(qsizetype line) const;
    // Forgets the laid-out lines outside first..last, except the caret's.
    void forget_layouts_outside(qsizetype first, qsizetype last) const;
    bool is_right_to_left(qsizetype line) const;
    // How far right the laid-out line starts: a right-to-left line ends at the right edge.
    int indent_of(const QTextLayout& layout) const;
    // The caret line laid out with the composition in it.
    void lay_out_with_preedit(QTextLayout& layout) const;
    void ensure_caret_visible();
    void repaint_after_append();
    void restart_blink();
    // Repaints what a blink of the caret changes.
    void update_caret();
    // Makes the selection the text a middle click pastes, where the platform has one.
    void offer_selection() const;

    LogText text_;  // the lines, their breaks and where each starts
    // The input method's composition, drawn at the caret until it is committed.
    QString preedit_;
    int preedit_cursor_ = 0;
    bool preedit_cursor_shown_ = true;
    QList<QTextLayout::FormatRange> preedit_formats_;
    Position caret_;
    Position anchor_;
    int preferred_x_ = -1;          // the x that moves up and down keep, -1 when unset
    int widest_ = 0;                // the widest line measured so far, in pixels
    bool lines_changed_ = false;    // appended since the last sync
    qsizetype appended_from_ = -1;  // where the text yet to be announced begins, -1 for none
    bool caret_shown_ = true;
    bool dragging_ = false;
    QBasicTimer blink_;
    // A line laid out, with the text it was laid out from.
    struct LaidOutLine {
        QString text;
        std::unique_ptr<QTextLayout> layout;
    };
    mutable std::unordered_map<qsizetype, LaidOutLine> laid_out_;
    mutable QFont laid_out_font_;  // the font, and the resolution, the lines were laid out in
    mutable int laid_out_dpi_ = 0;
    QElapsedTimer since_double_click_;  // a click soon after a double-click selects the line
};

}  // namespace quorlin
