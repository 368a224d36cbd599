#include "main_window/log_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTimerEvent>

#include <algorithm>
#include <climits>

namespace quorlin {

namespace {

// Space between the frame and the text, as a plain text box leaves it.
constexpr int kMargin = 4;

bool is_break(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The length of the line break at text[i], or 0 when there is none.
qsizetype break_length(QStringView text, qsizetype i) {
    if (!is_break(text[i])) {
        return 0;
    }
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
}

bool is_word_char(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

// The keys that move the caret, each with the key that extends the selection the same way.
struct Move {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
};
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

// What assistive technology sees of the box: an editable text with its caret and selection.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? box()->toPlainText() : QAccessibleWidget::text(kind);
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && box()->has_selection()) {
            const qsizetype a = box()->offset_of(box()->anchor());
            const qsizetype c = box()->offset_of(box()->caret());
            *start = static_cast<int>(std::min(a, c));
            *end = static_cast<int>(std::max(a, c));
        }
    }
    int selectionCount() const override { return box()->has_selection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { box()->set_caret(box()->caret()); }
    void setSelection(int, int start, int end) override {
        box()->set_selection(box()->position_of(start), box()->position_of(end));
    }
    int cursorPosition() const override {
        return static_cast<int>(box()->offset_of(box()->caret()));
    }
    void setCursorPosition(int position) override {
        box()->set_caret(box()->position_of(position));
    }
    QString text(int start, int end) const override {
        return box()->toPlainText().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(box()->offset_of(box()->end())); }
    QRect characterRect(int offset) const override {
        const QRect local = box()->character_rect(box()->position_of(offset));
        return QRect(box()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return static_cast<int>(box()->offset_of(box()->position_at(box()->mapFromGlobal(point))));
    }
    void scrollToSubstring(int start, int) override { box()->set_caret(box()->position_of(start)); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    LogView* box() const { return static_cast<LogView*>(widget()); }
};

QAccessibleInterface* accessible_log_view(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("quorlin::LogView") && object != nullptr &&
        object->isWidgetType()) {
        return new LogViewAccessible(static_cast<LogView*>(object));
    }
    return nullptr;
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    static const bool factory_installed = [] {
        QAccessible::installFactory(accessible_log_view);
        return true;
    }();
    (void)factory_installed;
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
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = break_length(text, i);
        if (length == 0) {
            continue;
        }
        lines_.back().append(text.mid(start, i - start));
        lines_.emplace_back();
        i += length - 1;
        start = i + 1;
    }
    lines_.back().append(text.mid(start));
    lines_changed_ = true;
    repaint_after_append();
}

void LogView::repaint_after_append() {
    // A run appends a line for every path; asking for a repaint once until it comes is enough.
    if (!repaint_asked_) {
        repaint_asked_ = true;
        viewport()->update();
    }
}

void LogView::append_line(const QString& line) {
    if (lines_.back().isEmpty() && std::none_of(line.begin(), line.end(), is_break)) {
        lines_.back() = line;
        lines_.emplace_back();
        lines_changed_ = true;
        repaint_after_append();
        return;
    }
    append(line);
    append(u"\n");
}

void LogView::clear() {
    lines_.assign(1, QString());
    caret_ = anchor_ = Position{};
    preferred_x_ = -1;
    widest_ = 0;
    lines_changed_ = true;
    sync();
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

QString LogView::text(QStringView line_end) const {
    qsizetype size = 0;
    for (const QString& line : lines_) {
        size += line.size() + line_end.size();
    }
    QString text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            text += line_end;
        }
        text += lines_[i];
    }
    return text;
}

void LogView::write_text(QStringView line_end, const std::function<void(QStringView)>& sink) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            sink(line_end);
        }
        sink(lines_[i]);
    }
}

QString LogView::selected_text() const {
    const Position from = std::min(anchor_, caret_);
    const Position to = std::max(anchor_, caret_);
    if (from.line == to.line) {
        return line(from.line).mid(from.column, to.column - from.column);
    }
    QString text = line(from.line).mid(from.column);
    for (qsizetype i = from.line + 1; i < to.line; ++i) {
        text += u'\n';
        text += line(i);
    }
    text += u'\n';
    text += line(to.line).left(to.column);
    return text;
}

qsizetype LogView::offset_of(Position position) const {
    qsizetype offset = 0;
    for (qsizetype i = 0; i < position.line && i < line_count(); ++i) {
        offset += line(i).size() + 1;
    }
    return offset + position.column;
}

LogView::Position LogView::position_of(qsizetype offset) const {
    offset = std::max<qsizetype>(offset, 0);
    for (qsizetype i = 0; i < line_count(); ++i) {
        if (offset <= line(i).size()) {
            return Position{i, offset};
        }
        offset -= line(i).size() + 1;
    }
    return end();
}

QRect LogView::character_rect(Position position) const {
    const int x = kMargin + x_of(position) - horizontalScrollBar()->value();
    const int y =
        kMargin + static_cast<int>(position.line - verticalScrollBar()->value()) * line_height();
    const Position next{position.line, std::min(position.column + 1, line(position.line).size())};
    const int width = std::max(1, x_of(next) - x_of(position));
    return QRect(viewport()->mapTo(this, QPoint(x, y)), QSize(width, line_height()));
}

LogView::Position LogView::position_at(const QPoint& point) const {
    return hit(viewport()->mapFrom(this, point));
}

void LogView::set_selection(Position anchor, Position caret) {
    set_caret(anchor);
    set_caret(caret, true);
}

LogView::Position LogView::end() const {
    return Position{line_count() - 1, lines_.back().size()};
}

void LogView::set_caret(Position position, bool extend) {
    position.line = std::clamp<qsizetype>(position.line, 0, line_count() - 1);
    position.column = std::clamp<qsizetype>(position.column, 0, line(position.line).size());
    caret_ = position;
    if (!extend) {
        anchor_ = position;
    }
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(offset_of(caret_)));
        QAccessible::updateAccessibility(&moved);
    }
    sync();
    ensure_caret_visible();
    restart_blink();
    viewport()->update();
}

void LogView::insert(QStringView text) {
    remove_selection();
    QString& current = lines_[static_cast<std::size_t>(caret_.line)];
    const QString tail = current.mid(caret_.column);
    current.truncate(caret_.column);
    std::vector<QString> added;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = break_length(text, i);
        if (length == 0) {
            continue;
        }
        added.push_back(text.mid(start, i - start).toString());
        i += length - 1;
        start = i + 1;
    }
    added.push_back(text.mid(start).toString());
    current += added.front();
    Position after{caret_.line, current.size()};
    if (added.size() > 1) {
        const auto at = lines_.begin() + caret_.line + 1;
        lines_.insert(at, std::make_move_iterator(added.begin() + 1),
                      std::make_move_iterator(added.end()));
        after =
            Position{caret_.line + static_cast<qsizetype>(added.size()) - 1, added.back().size()};
    }
    lines_[static_cast<std::size_t>(after.line)] += tail;
    lines_changed_ = true;
    preferred_x_ = -1;
    set_caret(after);
}

void LogView::remove_range(Position from, Position to) {
    if (from.line == to.line) {
        lines_[static_cast<std::size_t>(from.line)].remove(from.column, to.column - from.column);
    } else {
        QString& first = lines_[static_cast<std::size_t>(from.line)];
        first.truncate(from.column);
        first += QStringView(line(to.line)).mid(to.column);
        lines_.erase(lines_.begin() + from.line + 1, lines_.begin() + to.line + 1);
    }
    lines_changed_ = true;
    preferred_x_ = -1;
    set_caret(from);
}

void LogView::remove_selection() {
    if (has_selection()) {
        remove_range(std::min(anchor_, caret_), std::max(anchor_, caret_));
    }
}

void LogView::remove_selection_or(Position from, Position to) {
    if (has_selection()) {
        remove_selection();
    } else {
        remove_range(from, to);
    }
}

LogView::Position LogView::next_char(Position at) const {
    const QString& text = line(at.line);
    if (at.column >= text.size()) {
        return at.line + 1 < line_count() ? Position{at.line + 1, 0} : at;
    }
    const bool pair = text[at.column].isHighSurrogate() && at.column + 1 < text.size() &&
                      text[at.column + 1].isLowSurrogate();
    return Position{at.line, at.column + (pair ? 2 : 1)};
}

LogView::Position LogView::previous_char(Position at) const {
    if (at.column == 0) {
        return at.line > 0 ? Position{at.line - 1, line(at.line - 1).size()} : at;
    }
    const QString& text = line(at.line);
    const bool pair = at.column >= 2 && text[at.column - 1].isLowSurrogate() &&
                      text[at.column - 2].isHighSurrogate();
    return Position{at.line, at.column - (pair ? 2 : 1)};
}

LogView::Position LogView::next_word(Position at) const {
    const QString& text = line(at.line);
    if (at.column >= text.size()) {
        return next_char(at);
    }
    qsizetype i = at.column;
    while (i < text.size() && is_word_char(text[i])) {
        ++i;
    }
    while (i < text.size() && !is_word_char(text[i])) {
        ++i;
    }
    return Position{at.line, i};
}

LogView::Position LogView::previous_word(Position at) const {
    if (at.column == 0) {
        return previous_char(at);
    }
    const QString& text = line(at.line);
    qsizetype i = at.column;
    while (i > 0 && !is_word_char(text[i - 1])) {
        --i;
    }
    while (i > 0 && is_word_char(text[i - 1])) {
        --i;
    }
    return Position{at.line, i};
}

int LogView::line_height() const {
    return std::max(1, fontMetrics().lineSpacing());
}

int LogView::visible_lines() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / line_height());
}

// A width no unwrapped line of a log reaches.
constexpr qreal kNoWrapWidth = 1e6;

// Lays the line out in one unwrapped line: positions and widths then follow the script, the
// direction and the shaping of the text exactly as it is drawn.
void lay_out(QTextLayout& layout) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Every line starts at the left, as the lines of a log do, also one that holds right-to-left
    // names; those are still ordered right to left within the line.
    option.setTextDirection(Qt::LeftToRight);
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

const QTextLayout& LogView::layout_of(qsizetype index) const {
    const QString& text = line(index);
    if (!layout_ || layout_line_ != index || layout_->text() != text || layout_->font() != font()) {
        layout_ = std::make_unique<QTextLayout>(text, font(), viewport());
        lay_out(*layout_);
        layout_line_ = index;
    }
    return *layout_;
}

int LogView::x_of(Position at) const {
    const QTextLayout& layout = layout_of(at.line);
    return layout.lineCount() > 0 ? qRound(layout.lineAt(0).cursorToX(static_cast<int>(at.column)))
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
    return layout.lineCount() > 0 ? layout.lineAt(0).xToCursor(x) : 0;
}

void LogView::sync() {
    QScrollBar* vertical = verticalScrollBar();
    const int shown = visible_lines();
    const qsizetype last_first = std::max<qsizetype>(0, line_count() - shown);
    vertical->setRange(0, static_cast<int>(std::min<qsizetype>(last_first, INT_MAX)));
    vertical->setPageStep(shown);
    QScrollBar* horizontal = horizontalScrollBar();
    const int room = viewport()->width() - 2 * kMargin;
    horizontal->setRange(0, std::max(0, widest_ + 1 - room));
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
    widest_ = std::max(widest_, x);
    const int room = viewport()->width() - 2 * kMargin;
    if (horizontal->maximum() < widest_ + 1 - room) {
        sync();
    }
    if (x < horizontal->value()) {
        horizontal->setValue(x);
    } else if (x >= horizontal->value() + room) {
        horizontal->setValue(x - room + 1);
    }
}

void LogView::restart_blink() {
    caret_shown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0) {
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
        copy();
        remove_selection();
    }
}

void LogView::paste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) {
        insert(text);
    }
}

void LogView::select_all() {
    anchor_ = Position{};
    set_caret(end(), true);
}

bool LogView::is_typed_text(const QKeyEvent* event) const {
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const QString text = event->text();
    if (text.isEmpty() || modifiers != Qt::NoModifier) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.isPrint() || c.isSurrogate() || c == QChar::Nbsp; });
}

bool LogView::handle_key(QKeyEvent* event) {
    for (const Move& move : kMoves) {
        const bool extend = event->matches(move.select);
        if (!extend && !event->matches(move.move)) {
            continue;
        }
        Position to = caret_;
        const int x = preferred_x_ >= 0 ? preferred_x_ : x_of(caret_);
        bool vertical = false;
        switch (move.move) {
            case QKeySequence::MoveToNextChar:
                to = next_char(caret_);
                break;
            case QKeySequence::MoveToPreviousChar:
                to = previous_char(caret_);
                break;
            case QKeySequence::MoveToNextWord:
                to = next_word(caret_);
                break;
            case QKeySequence::MoveToPreviousWord:
                to = previous_word(caret_);
                break;
            case QKeySequence::MoveToNextLine:
            case QKeySequence::MoveToPreviousLine:
            case QKeySequence::MoveToNextPage:
            case QKeySequence::MoveToPreviousPage: {
                const bool page = move.move == QKeySequence::MoveToNextPage ||
                                  move.move == QKeySequence::MoveToPreviousPage;
                const bool down = move.move == QKeySequence::MoveToNextLine ||
                                  move.move == QKeySequence::MoveToNextPage;
                const qsizetype step = page ? visible_lines() : 1;
                const qsizetype target =
                    std::clamp<qsizetype>(caret_.line + (down ? step : -step), 0, line_count() - 1);
                if (target == caret_.line) {
                    to = down ? Position{target, line(target).size()} : Position{target, 0};
                } else {
                    // The column nearest the kept x on the target line.
                    to = Position{target, column_at(target, x)};
                    if (page) {
                        QScrollBar* bar = verticalScrollBar();
                        bar->setValue(bar->value() + static_cast<int>(down ? step : -step));
                    }
                }
                vertical = true;
                break;
            }
            case QKeySequence::MoveToStartOfLine:
            case QKeySequence::MoveToStartOfBlock:
                to.column = 0;
                break;
            case QKeySequence::MoveToEndOfLine:
            case QKeySequence::MoveToEndOfBlock:
                to.column = line(caret_.line).size();
                break;
            case QKeySequence::MoveToStartOfDocument:
                to = Position{};
                break;
            case QKeySequence::MoveToEndOfDocument:
                to = end();
                break;
            default:
                break;
        }
        set_caret(to, extend);
        preferred_x_ = vertical ? x : -1;
        if (extend) {
            offer_selection();
        }
        return true;
    }

    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        select_all();
    } else if (event->matches(QKeySequence::Delete)) {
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
        insert(u"\n");
    } else if (is_typed_text(event)) {
        insert(event->text());
    } else {
        return false;
    }
    return true;
}

bool LogView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool ours = is_typed_text(key);
        for (const Move& move : kMoves) {
            ours = ours || key->matches(move.move) || key->matches(move.select);
        }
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
    if (handle_key(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LogView::paintEvent(QPaintEvent*) {
    repaint_asked_ = false;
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
        QTextLayout layout(line(i), font(), viewport());
        lay_out(layout);
        const QPointF at(left, kMargin + static_cast<qreal>(i - first) * height);
        const int width = layout.lineCount() > 0 ? qCeil(layout.lineAt(0).naturalTextWidth()) : 0;
        widest = std::max(widest, width);
        QList<QTextLayout::FormatRange> selected;
        if (has_selection() && i >= from.line && i <= to.line) {
            QTextLayout::FormatRange range;
            range.start = i == from.line ? static_cast<int>(from.column) : 0;
            range.length =
                static_cast<int>(i == to.line ? to.column : line(i).size()) - range.start;
            range.format.setBackground(colors.brush(QPalette::Highlight));
            range.format.setForeground(colors.brush(QPalette::HighlightedText));
            selected.append(range);
            if (i < to.line) {
                // A selected line break shows as a space's width past the end of the line.
                painter.fillRect(QRectF(at.x() + width, at.y(), space, height),
                                 colors.color(QPalette::Highlight));
            }
        }
        layout.draw(&painter, at, selected);
        if (i == caret_.line && hasFocus() && caret_shown_) {
            layout.drawCursor(&painter, at, static_cast<int>(caret_.column), 1);
        }
    }
    if (widest > widest_) {
        // The scroll bar learns of a wider line once the paint is over.
        widest_ = widest;
        QMetaObject::invokeMethod(this, &LogView::sync, Qt::QueuedConnection);
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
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
    preferred_x_ = -1;
    if (since_double_click_.isValid() &&
        since_double_click_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        // A third click selects the whole line, its break included.
        since_double_click_.invalidate();
        dragging_ = false;
        anchor_ = Position{at.line, 0};
        set_caret(at.line + 1 < line_count() ? Position{at.line + 1, 0}
                                             : Position{at.line, line(at.line).size()},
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
        offer_selection();
    }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const Position at = hit(event->position().toPoint());
    const QString& text = line(at.line);
    qsizetype start = at.column;
    qsizetype stop = at.column;
    while (start > 0 && is_word_char(text[start - 1])) {
        --start;
    }
    while (stop < text.size() && is_word_char(text[stop])) {
        ++stop;
    }
    anchor_ = Position{at.line, start};
    set_caret(Position{at.line, stop}, true);
    dragging_ = false;
    since_double_click_.start();
    offer_selection();
}

void LogView::offer_selection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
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
    menu.exec(event->globalPos());
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restart_blink();
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    viewport()->update();
}

void LogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        caret_shown_ = !caret_shown_;
        viewport()->update();
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void LogView::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) {
        insert(event->commitString());
    }
    event->accept();
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle: {
            const QRect box = character_rect(caret_);
            return QRect(box.topLeft(), QSize(1, box.height()));
        }
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return static_cast<int>(caret_.column);
        case Qt::ImAnchorPosition:
            return static_cast<int>(anchor_.line == caret_.line ? anchor_.column : caret_.column);
        case Qt::ImSurroundingText:
            return line(caret_.line);
        case Qt::ImCurrentSelection:
            return selected_text();
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void LogView::scrollContentsBy(int, int) {
    viewport()->update();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Widths measured in the old font no longer hold.
        widest_ = 0;
        sync();
        viewport()->update();
    }
}

}  // namespace quorlin
