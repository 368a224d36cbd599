#pragma once

class QWidget;

namespace quorlin {

// Keeps a top-level window within the available area of its screen (the screen less the
// desktop's panels), frame included: a window that would reach past it is made smaller, down to
// what its own layout allows, and moved in. The window's layout then lays out the size it got.
// A maximised or full-screen window is left to the window system.
void fit_to_screen(QWidget& window);

// Fits the window to its screen as above every time it is shown, before it is drawn. The filter
// is a child of the window and goes with it.
void keep_on_screen(QWidget& window);

}  // namespace quorlin
