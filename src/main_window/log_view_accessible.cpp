/*
 * Answers a screen reader's questions about the log box and carries out its edits. Offsets that
 * come in are turned into the box's own positions with position_of, and positions that go out are
 * turned back with offset_of, so no text or caret is kept here. Deleting and inserting both go
 * through replaceText, which selects a range and then inserts over it. The factory at the end has
 * to be installed before Qt can create one of these objects for a box.
 */
#include "main_window/log_view_accessible.h"

#include "main_window/log_view.h"

#include <QAccessible>

#include <algorithm>

namespace quorlin {

LogViewAccessible::LogViewAccessible(LogView* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

LogView* LogViewAccessible::box() const {
    return static_cast<LogView*>(widget());
}

// The result is a void pointer, so each cast must first name the exact base: with several bases
// their addresses inside the object differ, and a plain this would point at the wrong one.
void* LogViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString LogViewAccessible::text(QAccessible::Text kind) const {
    return kind == QAccessible::Value ? box()->toPlainText() : QAccessibleWidget::text(kind);
}

QAccessible::State LogViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void LogViewAccessible::selection(int index, int* start, int* end) const {
    *start = *end = 0;
    if (index == 0 && box()->has_selection()) {
        // The caret may stand before the anchor after a backward selection: anchor 9 and caret 4
        // are reported as 4 to 9.
        const qsizetype a = box()->offset_of(box()->anchor());
        const qsizetype c = box()->offset_of(box()->caret());
        *start = static_cast<int>(std::min(a, c));
        *end = static_cast<int>(std::max(a, c));
    }
}

int LogViewAccessible::selectionCount() const {
    return box()->has_selection() ? 1 : 0;
}

void LogViewAccessible::addSelection(int start, int end) {
    setSelection(0, start, end);
}

void LogViewAccessible::removeSelection(int) {
    box()->set_caret(box()->caret());
}

void LogViewAccessible::setSelection(int, int start, int end) {
    box()->set_selection(box()->position_of(start), box()->position_of(end));
}

int LogViewAccessible::cursorPosition() const {
    return static_cast<int>(box()->offset_of(box()->caret()));
}

void LogViewAccessible::setCursorPosition(int position) {
    box()->set_caret(box()->position_of(position));
}

QString LogViewAccessible::text(int start, int end) const {
    if (end <= start) {
        return {};
    }
    return box()->text_between(box()->position_of(start), box()->position_of(end));
}

int LogViewAccessible::characterCount() const {
    return static_cast<int>(box()->character_count());
}

// The box gives the rectangle in its own coordinates. Only the corner is mapped to the screen, as
// the size stays the same.
QRect LogViewAccessible::characterRect(int offset) const {
    const QRect local = box()->character_rect(box()->position_of(offset));
    return QRect(box()->mapToGlobal(local.topLeft()), local.size());
}

int LogViewAccessible::offsetAtPoint(const QPoint& point) const {
    return static_cast<int>(box()->offset_of(box()->position_at(box()->mapFromGlobal(point))));
}

void LogViewAccessible::scrollToSubstring(int start, int) {
    box()->set_caret(box()->position_of(start));
}

QString LogViewAccessible::attributes(int offset, int* start, int* end) const {
    const int count = characterCount();
    // -2 asks for the caret's place; the end of the text belongs to the run before it.
    if (offset == -2) {
        offset = cursorPosition();
    }
    if (offset == -1) {
        offset = count;
    }
    // An offset equal to the count is valid: with 10 characters, -1 becomes 10 and gives the run 0
    // to 10, while 11 gives -1 and -1.
    if (offset < 0 || offset > count) {
        *start = *end = -1;
        return {};
    }
    *start = 0;
    *end = count;
    return {};
}

void LogViewAccessible::deleteText(int start, int end) {
    replaceText(start, end, QString());
}

void LogViewAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void LogViewAccessible::replaceText(int start, int end, const QString& text) {
    // An end before the start becomes an empty range at the start: 8 and 5 select 8 to 8, so the
    // text is inserted there and nothing is replaced.
    box()->set_selection(box()->position_of(start), box()->position_of(std::max(start, end)));
    box()->insert(text);
}

namespace {

QAccessibleInterface* accessible_log_view(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("quorlin::LogView") && object != nullptr &&
        object->isWidgetType()) {
        return new LogViewAccessible(static_cast<LogView*>(object));
    }
    // Null tells Qt that this factory does not handle the object, so it goes on looking elsewhere.
    return nullptr;
}

}  // namespace

void install_log_view_accessibility() {
    // A local static is initialised once, even when several threads call, so the factory is
    // registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(accessible_log_view);
        return true;
    }();
    (void)installed;
}

}  // namespace quorlin
