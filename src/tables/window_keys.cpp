/*
 * Turns a plain Enter, Return or Esc into a button click or the cancel call, and reports by its
 * result whether the key was used up.
 */
#include "tables/window_keys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace quorlin {

bool handle_window_key(QWidget& window, QKeyEvent& event, const std::function<void()>& cancel,
                       QPushButton* default_button) {
    switch (event.key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
            // The keypad's Enter carries KeypadModifier, so that modifier alone still counts as a
            // plain press.
            if (event.modifiers() == Qt::NoModifier || event.modifiers() == Qt::KeypadModifier) {
                if (auto* button = qobject_cast<QPushButton*>(window.focusWidget())) {
                    button->click();
                } else if (default_button != nullptr && default_button->isEnabled()) {
                    default_button->click();
                }
                // Used up even when nothing was clicked, as with a disabled default button.
                event.accept();
                return true;
            }
            return false;
        case Qt::Key_Escape:
            if (event.modifiers() != Qt::NoModifier) {
                return false;
            }
            event.accept();
            cancel();
            return true;
        default:
            return false;
    }
}

}  // namespace quorlin
