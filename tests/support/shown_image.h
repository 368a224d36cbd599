#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace quorlin::testing {

// What the window shows of the widget now: its part of the window's backing store, as painted so
// far. A repaint that should have happened and did not leaves this image behind the widget's
// state; grab() instead paints the widget afresh.
inline QImage shown_image(QWidget& widget) {
    QWidget* window = widget.window();
    const QPixmap shown = window->screen()->grabWindow(window->winId());
    return shown.copy(QRect(widget.mapTo(window, QPoint(0, 0)), widget.size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The widget painted afresh, in the same form.
inline QImage fresh_image(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace quorlin::testing
