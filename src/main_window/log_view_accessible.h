#pragma once

#include <QAccessibleWidget>
#include <QString>

namespace quorlin {

class LogView;

// What assistive technology sees of the log box: an editable multi-line text with its caret and
// selection, read, set and edited in character offsets that count one for every line break. Every
// call goes to the box, which finds offsets in O(log n), so a screen reader that follows the caret
// through a long log does not walk the text.
//
// The box itself tells assistive technology of the text that goes in or comes out and of every
// caret move; this interface only answers.
class LogViewAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit LogViewAccessible(LogView* box);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;

    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    // The whole text is one run: every character has the box's own font and colours.
    QString attributes(int offset, int* start, int* end) const override;

    // Edits as typing and pasting do: the caret ends after the new text.
    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

private:
    LogView* box() const;
};

// Makes every LogView answer assistive technology through a LogViewAccessible. Installs Qt's
// factory for it the first time; later calls do nothing.
void install_log_view_accessibility();

}  // namespace quorlin
