#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace quorlin {

// The keys of a window that has no default button: Enter and Return press a push button only
// while that button has the focus, and Esc does what the window's Cancel does (cancel), as in
// every desktop program. Returns true when the key was one of these and has been dealt with.
bool handle_window_key(QWidget& window, QKeyEvent& event, const std::function<void()>& cancel);

}  // namespace quorlin
