#pragma once

#include <functional>

class QKeyEvent;
class QPushButton;
class QWidget;

namespace quorlin {

// The keys of a window: Enter and Return press the push button that has the focus, or else the
// window's default button (none when default_button is null), and Esc does what the window's
// Cancel does (cancel), as in every desktop program. Returns true when the key was one of these
// and has been dealt with.
bool handle_window_key(QWidget& window, QKeyEvent& event, const std::function<void()>& cancel,
                       QPushButton* default_button = nullptr);

}  // namespace quorlin
