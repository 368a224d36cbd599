#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace quorlin::testing {

// Runs action on the modal window once its own event loop has started. A missing window, or one
// of another kind, is a failure; the wrong window is closed so that the test fails instead of
// hanging.
template <typename Window>
void when_shown(std::function<void(Window&)> action) {
    QTimer::singleShot(0, [action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* window = qobject_cast<Window*>(modal);
        if (window == nullptr) {
            ADD_FAILURE() << "no modal window of the expected kind is open";
            if (modal != nullptr) {
                modal->close();
            }
            return;
        }
        action(*window);
    });
}

}  // namespace quorlin::testing
