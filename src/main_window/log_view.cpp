#include "main_window/log_view.h"

#include "main_window/log_view_accessible.h"
#include "main_window/steady_scroll_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <climits>

namespace quorlin {

namespace {

// Space between the frame and the text, as a plain text box leaves it.
constexpr int kMargin = 4;

// The line as it is laid out and drawn: U+2028 and U+2029 would end the laid-out line, so each
// shows as a mark of its own, one character for one, so that columns stay as they are.
QString shown_line(const QString& line) {
    const auto separator = [](QChar c) {
        return c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    // A line without either mark is returned as it is, which shares the string's data rather than
    // copying it.
    if (std::none_of(line.begin(), line.end(), separator)) {
        return line;
    }
    QString shown = line;
    for (QChar& c : shown) {
        if (c == QChar::LineSeparator) {
            c = QChar(0x2424);  // SYMBOL FOR NEWLINE
        } else if (c == QChar::ParagraphSeparator) {
            c = QChar(0x00B6);  // PILCROW SIGN
        }
    }
    return shown;
}

// The keys that move the caret, each with the key that extends the selection the same way.
struct Move {
    // moved() is given the first key in both cases; whether the second one matched decides only if
    // the anchor stays behind.
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
};
// event() reads this table to claim the keys and handle_move_key to carry them out, taking the
// first row that matches. A row added here also needs a case in moved(), whose default leaves the
// caret where it is.
constexpr Move kMoves[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
};

// The other keys the box takes itself, rather than leaving them to a shortcut.
constexpr QKeySequence::StandardKey kEditKeys[] = {
    QKeySequence::Copy,
    QKeySequence::Cut,
    QKeySequence::Paste,
    QKeySequence::Delete,
    QKeySequence::Backspace,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::SelectAll,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
};

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    install_log_view_accessibility();
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal, this));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    sync();
}

LogView::~LogView() = default;

void LogView::append(QStringView text) {
    note_appended_from(character_count());
    text_.append(text);
    note_appended();
}

void LogView::append_line(const QString& line) {
    note_appended_from(character_count());
    text_.append_line(line);
    note_appended();
}

void LogView::append_line(const std::shared_ptr<const LineSource>& source, std::uint32_t number,
                          const QString& tail) {
    note_appended_from(character_count());
    text_.append_line(source, number, tail);
    note_appended();
}

void LogView::note_appended_from(qsizetype offset) {
    // A run appends tens of thousands of lines a second; an event for each would drown a screen
    // reader. The text appended since the last look at the box is told as one insertion.
    if (appended_from_ < 0 && accessibility_active()) {
        appended_from_ = offset;
    }
}

void LogView::announce_appended() {
    if (appended_from_ < 0) {
        return;
    }
    const qsizetype from = appended_from_;
    appended_from_ = -1;
    announce_insert(from, text_between(position_of(from), end()));
}

void LogView::note_appended() {
    // One repaint for all the lines appended before it: asking again for each line costs more
    // than storing the line.
    if (!lines_changed_) {
        // sync clears the flag again, and paintEvent calls it before drawing, so the first append
        // after a paint asks for the next one.
        lines_changed_ = true;
        viewport()->update();
    }
}

void LogView::clear() {
    announce_appended();
    if (accessibility_active() && character_count() > 0) {
        announce_remove(0, toPlainText());
    }
    text_.clear();
    laid_out_.clear();
    caret_ = anchor_ = Position{};
    preferred_x_ = -1;
    widest_ = 0;
    lines_changed_ = true;
    {
        const SteadyScrollBar::Hold vertical(verticalScrollBar());
        const SteadyScrollBar::Hold horizontal(horizontalScrollBar());
        sync();
        horizontalScrollBar()->setValue(0);
    }
    viewport()->update();
}

bool LogView::accessibility_active() const {
    return QAccessible::isActive();
}

void LogView::announce(QAccessibleEvent* event) const {
    QAccessible::updateAccessibility(event);
}

void LogView::announce_insert(qsizetype offset, QStringView text) const {
    if (accessibility_active() && !text.isEmpty()) {
        QAccessibleTextInsertEvent inserted(const_cast<LogView*>(this), static_cast<int>(offset),
                                            LogText::with_lf_breaks(text));
        announce(&inserted);
    }
}

void LogView::announce_remove(qsizetype offset, const QString& text) const {
    if (accessibility_active() && !text.isEmpty()) {
        // Unlike an insertion, the text is sent as given, so the caller passes LF breaks already,
        // as text_between makes them.
        QAccessibleTextRemoveEvent removed(const_cast<LogView*>(this), static_cast<int>(offset),
                                           text);
        announce(&removed);
    }
}

QString LogView::selected_text() const {
    // The anchor lies after the caret when the selection was made backwards, hence the ordering.
    return text_between(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

QRect LogView::character_rect(Position position) const {
    const int x = kMargin + x_of(position) - horizontalScrollBar()->value();
    const int y =
        kMargin + static_cast<int>(position.line - verticalScrollBar()->value()) * line_height();
    const Position next = next_char(position);
    // At the end of a line the next position is on another line, and at the end of the text it is
    // the same one. Either way the width is 0 here, and the rectangle is made one pixel wide
    // below.
    const int width = next.line == position.line ? std::abs(x_of(next) - x_of(position)) : 0;
    // In a right-to-left run the character lies left of its caret position.
    const int left = next.line == position.line ? std::min(x, x + x_of(next) - x_of(position)) : x;
    return QRect(viewport()->mapTo(this, QPoint(left, y)),
                 QSize(std::max(1, width), line_height()));
}

LogView::Position LogView::position_at(const QPoint& point) const {
    return hit(viewport()->mapFrom(this, point));
}

void LogView::set_selection(Position anchor, Position caret) {
    // The first call puts both ends at anchor, the second moves the caret alone and leaves the
    // anchor behind. Both clamp their position.
    set_caret(anchor);
    set_caret(caret, true);
}

void LogView::set_caret(Position position, bool extend) {
    announce_appended();
    position = text_.clamped(position);
    caret_ = position;
    if (!extend) {
        anchor_ = position;
    }
    if (accessibility_active()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(offset_of(caret_)));
        announce(&moved);
    }
    {
        // The bars take the new range and then the value that keeps the caret in sight: only
        // the end of that shows.
        const SteadyScrollBar::Hold vertical(verticalScrollBar());
        const SteadyScrollBar::Hold horizontal(horizontalScrollBar());
        sync();
        ensure_caret_visible();
    }
    restart_blink();
    viewport()->update();
    // The input method places its candidate window by the caret.
    updateMicroFocus(Qt::ImQueryInput);
}

void LogView::insert(QStringView text) {
    announce_appended();
    remove_selection();
    const qsizetype at = offset_of(caret_);
    const Position after = text_.insert(caret_, text);
    lines_changed_ = true;
    preferred_x_ = -1;
    announce_insert(at, text);
    set_caret(after);
}

void LogView::remove_range(Position from, Position to) {
    announce_appended();
    if (accessibility_active()) {
        announce_remove(offset_of(from), text_between(from, to));
    }
    text_.remove(from, to);
    lines_changed_ = true;
    preferred_x_ = -1;
    set_caret(from);
}

void LogView::remove_selection() {
    if (has_selection()) {
        remove_range(std::min(anchor_, caret_), std::max(anchor_, caret_));
    }
}

// With a selection, the deleting keys take that alone and the range given is ignored.
void LogView::remove_selection_or(Position from, Position to) {
    if (has_selection()) {
        remove_selection();
    } else {
        remove_range(from, to);
    }
}

// Characters and words are Qt's: a character is a grapheme cluster (a letter with its combining
// marks, a flag of two regional indicators), a word ends where Qt's own text boxes end it.
LogView::Position LogView::next_char(Position at) const {
    if (at.column >= line_size(at.line)) {
        return at.line + 1 < line_count() ? Position{at.line + 1, 0} : at;
    }
    return Position{at.line, layout_of(at.line).nextCursorPosition(static_cast<int>(at.column))};
}

LogView::Position LogView::previous_char(Position at) const {
    if (at.column == 0) {
        return at.line > 0 ? Position{at.line - 1, line_size(at.line - 1)} : at;
    }
    return Position{at.line,
                    layout_of(at.line).previousCursorPosition(static_cast<int>(at.column))};
}

LogView::Position LogView::next_word(Position at) const {
    if (at.column >= line_size(at.line)) {
        return next_char(at);
    }
    return Position{at.line, layout_of(at.line).nextCursorPosition(static_cast<int>(at.column),
                                                                   QTextLayout::SkipWords)};
}

LogView::Position LogView::previous_word(Position at) const {
    // The mirror of next_word: from column 0 the step goes over the break alone, to the end of the
    // line before.
    if (at.column == 0) {
        return previous_char(at);
    }
    return Position{at.line, layout_of(at.line).previousCursorPosition(static_cast<int>(at.column),
                                                                       QTextLayout::SkipWords)};
}

int LogView::line_height() const {
    // At least 1, since other methods divide by it.
    return std::max(1, fontMetrics().lineSpacing());
}

int LogView::visible_lines() const {
    // Counts whole lines: a viewport 100 high with lines of 16 gives (100 - 8) / 16 = 5. At least
    // 1, so that a page step moves even in a tiny box.
    return std::max(1, (viewport()->height() - 2 * kMargin) / line_height());
}

// A width no unwrapped line of a log reaches.
constexpr qreal kNoWrapWidth = 1e6;

// Lays the line out in one unwrapped line: positions and widths then follow the script, the
// direction and the shaping of the text exactly as it is drawn. A line takes its direction from
// its first strong character, as a plain text box does; LogView puts a right-to-left line against
// the right edge itself, so the layout always starts at x 0.
void lay_out(QTextLayout& layout) {
    QTextOption option;
    // Options, and a preedit area or formats if there are any, have to be set before beginLayout,
    // as the lines are made from them.
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(layout.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Without AlignAbsolute, Qt mirrors AlignLeft in a right-to-left text and would push the line
    // to the far end of the huge width set below.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(kNoWrapWidth);
    }
    layout.endLayout();
}

// More laid-out lines than any box shows: past this, a walk over the whole text (assistive
// technology reading it, say) starts the keeping over.
constexpr std::size_t kMostLaidOutLines = 4096;

// The reference holds only until the next call, which may clear the whole store. A caller that
// needs two lines has to finish with the first before it asks for the second.
const QTextLayout& LogView::layout_of(qsizetype index) const {
    const int dpi = viewport()->logicalDpiY();
    // A change of font or resolution makes all the kept layouts wrong at once, so they go
    // together.
    if (laid_out_font_ != font() || laid_out_dpi_ != dpi || laid_out_.size() >= kMostLaidOutLines) {
        laid_out_.clear();
        laid_out_font_ = font();
        laid_out_dpi_ = dpi;
    }
    const QString& text = line(index);
    LaidOutLine& kept = laid_out_[index];
    // The text is compared, not only the index: lines move as lines are put in or taken out.
    if (!kept.layout || kept.text != text) {
        // The line itself is kept for the comparison, not its shown form, which can differ from
        // it.
        kept.text = text;
        kept.layout = std::make_unique<QTextLayout>(shown_line(text), font(), viewport());
        lay_out(*kept.layout);
    }
    return *kept.layout;
}

void LogView::forget_layouts_outside(qsizetype first, qsizetype last) const {
    // The caret's line stays even when it is far out of sight, as input method queries and key
    // moves ask for its layout.
    std::erase_if(laid_out_, [&](const auto& entry) {
        return (entry.first < first || entry.first > last) && entry.first != caret_.line;
    });
}

bool LogView::is_right_to_left(qsizetype index) const {
    return layout_of(index).textOption().textDirection() == Qt::RightToLeft;
}

// Where a right-to-left line starts so that it ends at the right edge: with 400 pixels of room and
// a width of 150, at 250. A line wider than the room starts at 0, as does a left-to-right one. It
// is worked out anew on each call, so a resize needs no new layouts.
int LogView::indent_of(const QTextLayout& layout) const {
    if (layout.textOption().textDirection() != Qt::RightToLeft || layout.lineCount() == 0) {
        return 0;
    }
    const int room = viewport()->width() - 2 * kMargin;
    return std::max(0, room - qCeil(layout.lineAt(0).naturalTextWidth()));
}

void LogView::lay_out_with_preedit(QTextLayout& layout) const {
    // The composition is laid into the line at the caret without becoming part of the line's text,
    // so lines_ and the offsets know nothing of it.
    layout.setPreeditArea(static_cast<int>(caret_.column), preedit_);
    QList<QTextLayout::FormatRange> formats;
    for (QTextLayout::FormatRange range : preedit_formats_) {
        // The formats count from the start of the composition, the layout from the start of the
        // line: 0 to 3 with the caret at column 5 becomes 5 to 8.
        range.start += static_cast<int>(caret_.column);
        formats.append(range);
    }
    layout.setFormats(formats);
    lay_out(layout);
}

// Measured from the left margin in the unscrolled line, so callers that need a place in the
// viewport add kMargin and subtract the horizontal bar's value.
int LogView::x_of(Position at) const {
    const QTextLayout& layout = layout_of(at.line);
    return layout.lineCount() > 0
               ? indent_of(layout) + qRound(layout.lineAt(0).cursorToX(static_cast<int>(at.column)))
               : 0;
}

LogView::Position LogView::hit(const QPoint& point) const {
    const qsizetype row = point.y() < kMargin ? 0 : (point.y() - kMargin) / line_height();
    const qsizetype index =
        std::clamp<qsizetype>(verticalScrollBar()->value() + row, 0, line_count() - 1);
    return Position{index, column_at(index, point.x() - kMargin + horizontalScrollBar()->value())};
}

qsizetype LogView::column_at(qsizetype index, int x) const {
    const QTextLayout& layout = layout_of(index);
    // The inverse of x_of: the indent that x_of adds is taken off before the layout looks for the
    // nearest caret position.
    return layout.lineCount() > 0 ? layout.lineAt(0).xToCursor(x - indent_of(layout)) : 0;
}

namespace {

// Sets the bar's range. The scroll area lays its bars out anew after every change of a range, and
// that raises and repaints both bars and the frames beneath them; but only a range that becomes
// or stops being empty changes whether a bar is needed. Any other range is set without telling
// the scroll area, when the value stays within it and so does not move.
void set_range(QScrollBar* bar, int minimum, int maximum) {
    // From 0..10 to 0..11 the need stays the same; from 0..0 to 0..1 the bar becomes necessary,
    // and the scroll area must be told.
    const bool same_need = (bar->minimum() < bar->maximum()) == (minimum < maximum);
    const bool value_kept = bar->value() >= minimum && bar->value() <= maximum;
    // A blocker given null does nothing, so in the other cases the bar's signals go out as usual.
    const QSignalBlocker quiet(same_need && value_kept ? bar : nullptr);
    bar->setRange(minimum, maximum);
}

}  // namespace

void LogView::sync() {
    announce_appended();
    QScrollBar* vertical = verticalScrollBar();
    const int shown = visible_lines();
    const qsizetype last_first = std::max<qsizetype>(0, line_count() - shown);
    set_range(vertical, 0, static_cast<int>(std::min<qsizetype>(last_first, INT_MAX)));
    vertical->setPageStep(shown);
    QScrollBar* horizontal = horizontalScrollBar();
    const int room = viewport()->width() - 2 * kMargin;
    set_range(horizontal, 0, std::max(0, widest_ + 1 - room));
    horizontal->setPageStep(std::max(1, room));
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    lines_changed_ = false;
}

void LogView::ensure_caret_visible() {
    QScrollBar* vertical = verticalScrollBar();
    const int shown = visible_lines();
    if (caret_.line < vertical->value()) {
        vertical->setValue(static_cast<int>(caret_.line));
    } else if (caret_.line >= vertical->value() + shown) {
        vertical->setValue(static_cast<int>(caret_.line - shown + 1));
    }
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = x_of(caret_);
    // Widths are known only for lines already painted or visited by the caret, so a caret further
    // right than any of them widens the range here, before setValue is limited by it.
    widest_ = std::max(widest_, x);
    const int room = viewport()->width() - 2 * kMargin;
    if (horizontal->maximum() < widest_ + 1 - room) {
        sync();
    }
    if (x < horizontal->value()) {
        horizontal->setValue(x);
    } else if (x >= horizontal->value() + room) {
        // Puts the caret on the last pixel of the room: x 450 with 400 pixels gives the value 51.
        horizontal->setValue(x - room + 1);
    }
}

void LogView::restart_blink() {
    // The caret shows at once after each move and starts a full phase, so it does not vanish while
    // it is being moved.
    caret_shown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0) {
        // The flash time covers one showing and one hiding, hence the half. A time of 0 means no
        // blinking, and the caret then stays shown.
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
}

void LogView::copy() const {
    if (has_selection()) {
        QGuiApplication::clipboard()->setText(selected_text());
    }
}

void LogView::cut() {
    if (has_selection()) {
        // The copy must come first, as it reads the selection that is about to go.
        copy();
        remove_selection();
    }
}

void LogView::paste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) {
        // Breaks stay as the clipboard has them: a lone LF is noted by insert and comes back out
        // of text().
        insert(text);
    }
}

void LogView::select_all() {
    // Set directly, because set_caret moves the caret alone when it extends.
    anchor_ = Position{};
    set_caret(end(), true);
}

bool LogView::is_typed_text(const QKeyEvent* event) const {
    // Shift, the keypad and the group switch take part in typing. A modifier left after them, such
    // as Ctrl or Alt, makes the key a command.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const QString text = event->text();
    if (text.isEmpty() || modifiers != Qt::NoModifier) {
        return false;
    }
    // Backspace, Enter and the like carry control characters as their text and are refused here.
    // Surrogates are let through because half of a pair does not count as printable by itself.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.isPrint() || c.isSurrogate() || c == QChar::Nbsp; });
}

bool LogView::handle_key(QKeyEvent* event) {
    // Moves are tried first; the second call is made only when the key is none of them.
    return handle_move_key(event) || handle_edit_key(event);
}

bool LogView::handle_move_key(QKeyEvent* event) {
    for (const Move& move : kMoves) {
        const bool extend = event->matches(move.select);
        if (!extend && !event->matches(move.move)) {
            continue;
        }
        // A run of vertical moves aims at the x it began with: from x 80 through a short line that
        // ends at 30, the next long line gets the caret back at 80. A value of -1 means that none
        // is kept.
        const int x = preferred_x_ >= 0 ? preferred_x_ : x_of(caret_);
        const Position to = moved(move.move, x);
        const bool vertical = move.move == QKeySequence::MoveToNextLine ||
                              move.move == QKeySequence::MoveToPreviousLine ||
                              move.move == QKeySequence::MoveToNextPage ||
                              move.move == QKeySequence::MoveToPreviousPage;
        set_caret(to, extend);
        // Any move that is not vertical drops the kept x, so the next vertical one starts from
        // where the caret then is.
        preferred_x_ = vertical ? x : -1;
        if (extend) {
            offer_selection();
        }
        return true;
    }
    return false;
}

LogView::Position LogView::moved(QKeySequence::StandardKey move, int x) {
    // The arrow keys go the way they point: in a right-to-left line, Right goes back.
    const bool backwards = is_right_to_left(caret_.line);
    switch (move) {
        case QKeySequence::MoveToNextChar:
            return backwards ? previous_char(caret_) : next_char(caret_);
        case QKeySequence::MoveToPreviousChar:
            return backwards ? next_char(caret_) : previous_char(caret_);
        case QKeySequence::MoveToNextWord:
            return backwards ? previous_word(caret_) : next_word(caret_);
        case QKeySequence::MoveToPreviousWord:
            return backwards ? next_word(caret_) : previous_word(caret_);
        case QKeySequence::MoveToNextLine:
        case QKeySequence::MoveToPreviousLine:
        case QKeySequence::MoveToNextPage:
        case QKeySequence::MoveToPreviousPage: {
            const bool page =
                move == QKeySequence::MoveToNextPage || move == QKeySequence::MoveToPreviousPage;
            const bool down =
                move == QKeySequence::MoveToNextLine || move == QKeySequence::MoveToNextPage;
            const qsizetype step = page ? visible_lines() : 1;
            const qsizetype target =
                std::clamp<qsizetype>(caret_.line + (down ? step : -step), 0, line_count() - 1);
            if (target == caret_.line) {
                return down ? Position{target, line_size(target)} : Position{target, 0};
            }
            if (page) {
                QScrollBar* bar = verticalScrollBar();
                bar->setValue(bar->value() + static_cast<int>(down ? step : -step));
            }
            // The column nearest the kept x on the target line.
            return Position{target, column_at(target, x)};
        }
        case QKeySequence::MoveToStartOfLine:
        case QKeySequence::MoveToStartOfBlock:
            return Position{caret_.line, 0};
        case QKeySequence::MoveToEndOfLine:
        case QKeySequence::MoveToEndOfBlock:
            return Position{caret_.line, line_size(caret_.line)};
        case QKeySequence::MoveToStartOfDocument:
            return Position{};
        case QKeySequence::MoveToEndOfDocument:
            return end();
        default:
            return caret_;
    }
}

// The order counts: the named keys are tested before typed text, and false hands the key on to the
// scroll area.
bool LogView::handle_edit_key(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        select_all();
    } else if (event->matches(QKeySequence::Delete)) {
        // At the end of a line next_char lies on the next line, so Delete takes the break out and
        // joins the two.
        remove_selection_or(caret_, next_char(caret_));
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        remove_selection_or(caret_, next_word(caret_));
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        remove_selection_or(previous_word(caret_), caret_);
    } else if (event->matches(QKeySequence::Backspace) ||
               (event->key() == Qt::Key_Backspace &&
                (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier)) {
        remove_selection_or(previous_char(caret_), caret_);
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator) ||
               ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) ==
                    Qt::NoModifier)) {
        // Enter types the line end the log writes everywhere.
        insert(u"\r\n");
    } else if (is_typed_text(event)) {
        insert(event->text());
    } else {
        return false;
    }
    return true;
}

bool LogView::event(QEvent* event) {
    // Qt asks this before it looks for a shortcut. Accepting makes the key arrive as an ordinary
    // key press, so that a menu or button with the same key does not take it while the box has the
    // focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool ours = is_typed_text(key);
        for (const Move& move : kMoves) {
            ours = ours || key->matches(move.move) || key->matches(move.select);
        }
        // An editing key that is missing from this list can be taken by a shortcut before
        // handle_edit_key sees it.
        for (const QKeySequence::StandardKey edit : kEditKeys) {
            ours = ours || key->matches(edit);
        }
        if (ours) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        event->accept();
        open_menu_from_keyboard();
        return;
    }
    if (handle_key(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LogView::paintEvent(QPaintEvent*) {
    if (lines_changed_) {
        sync();
    }
    QPainter painter(viewport());
    const QPalette& colors = palette();
    const int height = line_height();
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype last = std::min(line_count() - 1, first + visible_lines());
    const int left = kMargin - horizontalScrollBar()->value();
    const Position from = std::min(anchor_, caret_);
    const Position to = std::max(anchor_, caret_);
    const int space = fontMetrics().horizontalAdvance(u' ');
    painter.setPen(colors.color(QPalette::Text));
    int widest = widest_;
    for (qsizetype i = first; i <= last; ++i) {
        // The caret's line with a composition in it is laid out afresh at every paint.
        const bool composing = i == caret_.line && !preedit_.isEmpty();
        std::unique_ptr<QTextLayout> composed;
        if (composing) {
            composed = std::make_unique<QTextLayout>(shown_line(line(i)), font(), viewport());
            lay_out_with_preedit(*composed);
        }
        const QTextLayout& layout = composing ? *composed : layout_of(i);
        const int width = layout.lineCount() > 0 ? qCeil(layout.lineAt(0).naturalTextWidth()) : 0;
        const int indent = indent_of(layout);
        const QPointF at(left + indent, kMargin + static_cast<qreal>(i - first) * height);
        widest = std::max(widest, width);
        QList<QTextLayout::FormatRange> selected;
        if (has_selection() && i >= from.line && i <= to.line) {
            QTextLayout::FormatRange range;
            range.start = i == from.line ? static_cast<int>(from.column) : 0;
            range.length = static_cast<int>(i == to.line ? to.column : line_size(i)) - range.start;
            range.format.setBackground(colors.brush(QPalette::Highlight));
            range.format.setForeground(colors.brush(QPalette::HighlightedText));
            selected.append(range);
            if (i < to.line) {
                // A selected line break shows as a space's width past the end of the line.
                const bool backwards = layout.textOption().textDirection() == Qt::RightToLeft;
                painter.fillRect(
                    QRectF(backwards ? at.x() - space : at.x() + width, at.y(), space, height),
                    colors.color(QPalette::Highlight));
            }
        }
        layout.draw(&painter, at, selected);
        if (i == caret_.line && hasFocus() && caret_shown_ &&
            (!composing || preedit_cursor_shown_)) {
            const int column = static_cast<int>(caret_.column) + (composing ? preedit_cursor_ : 0);
            layout.drawCursor(&painter, at, column, 1);
        }
    }
    // Lines a page away stay laid out for a scroll; the rest go.
    const qsizetype page = last - first + 1;
    forget_layouts_outside(first - page, last + page);
    if (widest > widest_) {
        // The scroll bar learns of a wider line once the paint is over.
        widest_ = widest;
        QMetaObject::invokeMethod(this, &LogView::sync, Qt::QueuedConnection);
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Both the number of lines shown and the room for their width follow from the new size.
    sync();
}

void LogView::mousePressEvent(QMouseEvent* event) {
    const Position at = hit(event->position().toPoint());
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // The X11 way: the middle button pastes the text last selected anywhere.
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        set_caret(at);
        if (!text.isEmpty()) {
            insert(text);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    if (!preedit_.isEmpty()) {
        // A click ends the composition where it is, as the input method commits it.
        QGuiApplication::inputMethod()->commit();
    }
    preferred_x_ = -1;
    if (since_double_click_.isValid() &&
        since_double_click_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        // A third click selects the whole line, its break included.
        since_double_click_.invalidate();
        dragging_ = false;
        anchor_ = Position{at.line, 0};
        set_caret(at.line + 1 < line_count() ? Position{at.line + 1, 0}
                                             : Position{at.line, line_size(at.line)},
                  true);
        offer_selection();
        return;
    }
    dragging_ = true;
    set_caret(at, event->modifiers() & Qt::ShiftModifier);
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        set_caret(hit(event->position().toPoint()), true);
    }
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        // Offered once the button is up rather than at each step of the drag, as every offer
        // copies the selected text.
        offer_selection();
    }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const Position at = hit(event->position().toPoint());
    const QString& text = line(at.line);
    // The word around the click, as Unicode's word boundaries find it; past the end of the line,
    // the word before.
    qsizetype start = at.column;
    qsizetype stop = at.column;
    if (!text.isEmpty()) {
        // The index of a character, not of a caret place: past the end of the line it is the last
        // character.
        const qsizetype inside = std::min(at.column, text.size() - 1);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
        // One past the character, so that a word's first letter finds the start of its own word.
        // In "foo bar" a click at 4 looks back from 5 and finds 4, then forward from 4 and finds
        // 7.
        finder.setPosition(inside + 1);
        start = finder.toPreviousBoundary();
        finder.setPosition(inside);
        stop = finder.toNextBoundary();
        // The finder gives -1 when there is no boundary; the selection is then empty at the click.
        if (start < 0 || stop < 0) {
            start = stop = at.column;
        }
    }
    anchor_ = Position{at.line, start};
    set_caret(Position{at.line, stop}, true);
    dragging_ = false;
    since_double_click_.start();
    offer_selection();
}

void LogView::offer_selection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only some platforms, such as X11, have this second clipboard. An empty selection leaves what
    // was offered last in place.
    if (has_selection() && clipboard->supportsSelection()) {
        clipboard->setText(selected_text(), QClipboard::Selection);
    }
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* cut_action = menu.addAction(QStringLiteral("Cu&t"), this, &LogView::cut);
    cut_action->setEnabled(has_selection());
    QAction* copy_action = menu.addAction(QStringLiteral("&Copy"), this, &LogView::copy);
    copy_action->setEnabled(has_selection());
    QAction* paste_action = menu.addAction(QStringLiteral("&Paste"), this, &LogView::paste);
    paste_action->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    QAction* delete_action =
        menu.addAction(QStringLiteral("Delete"), this, &LogView::remove_selection);
    delete_action->setEnabled(has_selection());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select All"), this, &LogView::select_all);
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // Opened from the keyboard, the menu starts on its first item that can be chosen, which
        // a screen reader then says.
        for (QAction* action : menu.actions()) {
            if (action->isEnabled() && !action->isSeparator()) {
                QTimer::singleShot(0, &menu, [&menu, action] { menu.setActiveAction(action); });
                break;
            }
        }
    }
    menu.exec(event->globalPos());
}

void LogView::open_menu_from_keyboard() {
    // At the caret, as the Menu key opens it.
    const QPoint at = caret_rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
    contextMenuEvent(&event);
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restart_blink();
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    // paintEvent draws no caret without the focus, so this repaint takes it away.
    viewport()->update();
}

void LogView::timerEvent(QTimerEvent* event) {
    // Other timers belong to the scroll area and go on to it.
    if (event->timerId() == blink_.timerId()) {
        caret_shown_ = !caret_shown_;
        update_caret();
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void LogView::inputMethodEvent(QInputMethodEvent* event) {
    const QString& commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        // The commit replaces the stretch the input method names, counted from the caret within
        // its line (an input method that reads the surrounding text corrects what was typed).
        const QString& text = line(caret_.line);
        // With the caret at column 5, a start of -2 and a length of 2 name columns 3 to 5.
        // Clamping keeps the stretch within the line.
        const qsizetype start =
            std::clamp<qsizetype>(caret_.column + event->replacementStart(), 0, text.size());
        const qsizetype stop =
            std::clamp<qsizetype>(start + event->replacementLength(), start, text.size());
        // The named stretch becomes the selection, which insert then replaces. When nothing is
        // named, an existing selection is left for insert to replace instead.
        if (!has_selection() || stop > start) {
            set_selection(Position{caret_.line, start}, Position{caret_.line, stop});
        }
        insert(commit);
    }
    const bool composing = !event->preeditString().isEmpty();
    // A composition takes the place of the selected text from its first character on, before it is
    // committed.
    if (composing && has_selection()) {
        remove_selection();
    }
    preedit_ = event->preeditString();
    // Without a cursor attribute the caret stands at the end of the composition.
    preedit_cursor_ = static_cast<int>(preedit_.size());
    preedit_cursor_shown_ = true;
    preedit_formats_.clear();
    bool formatted = false;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preedit_cursor_ = std::clamp(attribute.start, 0, static_cast<int>(preedit_.size()));
            // An attribute of length 0 asks for the cursor to be hidden.
            preedit_cursor_shown_ = attribute.length != 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format =
                qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid()) {
                preedit_formats_.append({attribute.start, attribute.length, format});
                formatted = true;
            }
        }
    }
    if (composing && !formatted) {
        // Without a format of the input method's own the composition is underlined.
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        preedit_formats_.append({0, static_cast<int>(preedit_.size()), underlined});
    }
    ensure_caret_visible();
    restart_blink();
    viewport()->update();
    updateMicroFocus(Qt::ImQueryInput);
    event->accept();
}

void LogView::update_caret() {
    const qsizetype first = verticalScrollBar()->value();
    if (caret_.line < first || caret_.line > first + visible_lines()) {
        return;  // a caret out of sight is not drawn
    }
    // A strip of the whole height around the caret: a caret at a fraction of a pixel covers two,
    // and one as tall as a fallback font's line may reach past its own row. Every line in sight
    // is drawn again within the strip, so a glyph that reaches into it is drawn there as before.
    const int x = viewport()->mapFrom(this, caret_rect().topLeft()).x();
    // The caret's own pixel and three on each side of it.
    viewport()->update(QRect(x - 3, 0, 7, viewport()->height()));
}

QRect LogView::caret_rect() const {
    int x = x_of(caret_);
    // During a composition the caret stands within it, a place the kept layout of the line does
    // not have, so the line is laid out as paintEvent does it.
    if (!preedit_.isEmpty()) {
        QTextLayout layout(shown_line(line(caret_.line)), font(), viewport());
        lay_out_with_preedit(layout);
        if (layout.lineCount() > 0) {
            x = indent_of(layout) + qRound(layout.lineAt(0).cursorToX(
                                        static_cast<int>(caret_.column) + preedit_cursor_));
        }
    }
    const int y =
        kMargin + static_cast<int>(caret_.line - verticalScrollBar()->value()) * line_height();
    const QPoint at(kMargin + x - horizontalScrollBar()->value(), y);
    return QRect(viewport()->mapTo(this, at), QSize(1, line_height()));
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Positions within the caret's line, which is the surrounding text.
    const QString& text = line(caret_.line);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImReadOnly:
            return false;
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        case Qt::ImEnterKeyType:
            return static_cast<int>(Qt::EnterKeyReturn);
        case Qt::ImCursorRectangle:
            return caret_rect();
        case Qt::ImAnchorRectangle:
            // An anchor on another line lies outside the surrounding text, so the caret stands in
            // for it, here and in the anchor's position below.
            return anchor_.line == caret_.line
                       ? QRect(character_rect(anchor_).topLeft(), QSize(1, line_height()))
                       : caret_rect();
        case Qt::ImInputItemClipRectangle:
            return viewport()->geometry();
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return static_cast<int>(caret_.column);
        case Qt::ImAnchorPosition:
            return static_cast<int>(anchor_.line == caret_.line ? anchor_.column : caret_.column);
        case Qt::ImAbsolutePosition:
            // The one position counted over the whole text, with one character for each break.
            return static_cast<qlonglong>(offset_of(caret_));
        case Qt::ImSurroundingText:
            return text;
        case Qt::ImTextBeforeCursor:
            return text.left(caret_.column);
        case Qt::ImTextAfterCursor:
            return text.mid(caret_.column);
        case Qt::ImCurrentSelection:
            return selected_text();
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// Nothing is shifted on screen: paintEvent works out every place from the bars' values, so a full
// repaint does the scrolling. The input method is told because the caret's rectangle has moved.
void LogView::scrollContentsBy(int, int) {
    viewport()->update();
    updateMicroFocus(Qt::ImCursorRectangle);
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Widths measured in the old font no longer hold.
        widest_ = 0;
        // The line height sets how many lines fit, so both ranges are reckoned again. The kept
        // layouts need no clearing here, as layout_of notices the new font, and the next paint
        // measures the widths afresh.
        sync();
        viewport()->update();
    }
}

}  // namespace quorlin
