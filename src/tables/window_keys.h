#pragma once

class QKeyEvent;
class QWidget;

namespace quorlin {

// The keys of a window that has neither a default nor a cancel button: Enter and Return press a
// push button only while that button has the focus, and Esc presses nothing. Returns true when
// the key was one of these and has been dealt with.
bool handle_window_key(QWidget& window, QKeyEvent& event);

}  // namespace quorlin
