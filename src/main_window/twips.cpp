/*
 * Derives twips per pixel from a DPI, taking 96 when it is not positive, and rounds rectangles
 * edge by edge.
 */
#include "main_window/twips.h"

#include <QWidget>

#include <cmath>

namespace quorlin {

namespace {

int rounded(double pixels) {
    return static_cast<int>(std::lround(pixels));
}

}  // namespace

Twips::Twips(double logical_dpi) : per_pixel_(kPerInch / (logical_dpi > 0 ? logical_dpi : 96.0)) {}

Twips Twips::for_widget(const QWidget& widget) {
    return Twips(widget.logicalDpiX());
}

QRect Twips::to_rect(double left, double top, double width, double height) const {
    const int x = rounded(to_pixels(left));
    const int y = rounded(to_pixels(top));
    // At 96 DPI, left 20 and width 20 give edges 1 and 3: width 2, though 20 alone rounds to 1.
    const int right = rounded(to_pixels(left + width));
    const int bottom = rounded(to_pixels(top + height));
    return QRect(x, y, right - x, bottom - y);
}

}  // namespace quorlin
