#pragma once

// Lengths on the windows are given in twips (1/1440 inch). These helpers turn them into pixels
// of the screen's logical resolution and back: 15 twips to the pixel at 96 logical dots per inch.
// Values stay real numbers through every computation; only the widget calls round them, once,
// when a length is handed to Qt.
//
// Header only, over QtGui: it belongs to the window side of this folder (quorlin_platform_qt),
// which the windows link; the QtCore-only quorlin_platform does not hold it.

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>

#include <cmath>

namespace quorlin::twips {

inline constexpr double kPerInch = 1440.0;
inline constexpr double kDefaultDpi = 96.0;

// The logical resolution that twips are measured against: the primary screen's, or 96 when there
// is no screen (no application yet, or a platform without screens).
inline double logical_dpi() {
    if (QGuiApplication::instance() != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const double dpi = screen->logicalDotsPerInch();
            if (dpi > 0.0) {
                return dpi;
            }
        }
    }
    return kDefaultDpi;
}

inline double per_pixel() {
    return kPerInch / logical_dpi();
}

// Twips to pixels, unrounded.
inline double to_pixels(double twips) {
    return twips / per_pixel();
}
// Pixels to twips, unrounded.
inline double from_pixels(double pixels) {
    return pixels * per_pixel();
}

// The one place where a length is rounded: when a widget is given it. An exact half goes away
// from zero, as std::lround does.
inline int to_widget(double twips) {
    return static_cast<int>(std::lround(to_pixels(twips)));
}

inline QPoint point(double left, double top) {
    return {to_widget(left), to_widget(top)};
}
inline QSize size(double width, double height) {
    return {to_widget(width), to_widget(height)};
}
inline QRect rect(double left, double top, double width, double height) {
    return {point(left, top), size(width, height)};
}

}  // namespace quorlin::twips
