#pragma once

// Lengths on the windows are given in twips (1/1440 inch). These helpers turn them into pixels
// of the screen's logical resolution and back: 15 twips to the pixel at 96 logical dots per inch
// and the design's text size. A larger application font makes a twip larger in the same
// proportion, so that the same rules lay a window out in proportion to its text: at one and a half
// times the font every control is one and a half times as large, and no caption is cut.
// Values stay real numbers through every computation; only the widget calls round them, once,
// when a length is handed to Qt.
//
// Header only, over QtGui: it belongs to the window side of this folder (quorlin_platform_qt),
// which the windows link; the QtCore-only quorlin_platform does not hold it.

#include <QFont>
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

// The application font's size that the twips of the windows were laid out for: Qt's own default.
inline constexpr double kDesignPointSize = 9.0;

// How much larger the application's text is than the design's: 1 at the default font.
inline double text_scale() {
    if (QGuiApplication::instance() == nullptr) {
        return 1.0;
    }
    const QFont font = QGuiApplication::font();
    if (font.pointSizeF() > 0) {
        return font.pointSizeF() / kDesignPointSize;
    }
    if (font.pixelSize() > 0) {
        return font.pixelSize() / (kDesignPointSize * logical_dpi() / 72.0);
    }
    return 1.0;
}

inline double per_pixel() {
    return kPerInch / (logical_dpi() * text_scale());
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
