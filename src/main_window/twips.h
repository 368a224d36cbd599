#pragma once

#include <QRect>

class QWidget;

namespace quorlin {

// Converts the window's lengths, kept in twips (1/1440 inch), to the pixels a widget is given. The
// factor comes from the screen's logical DPI, so at 96 DPI one pixel is 15 twips; Qt's own high-DPI
// scaling maps those pixels to the device. Values stay real numbers until a widget gets them.
class Twips {
public:
    static constexpr double kPerInch = 1440.0;

    explicit Twips(double logical_dpi);
    // The factor of the screen the widget is on (or will be shown on).
    static Twips for_widget(const QWidget& widget);

    double per_pixel() const { return per_pixel_; }
    double to_pixels(double twips) const { return twips / per_pixel_; }
    double from_pixels(double pixels) const { return pixels * per_pixel_; }
    // The pixel rectangle of a place and size in twips. The left and top edges and the right and
    // bottom edges are each rounded to the nearest pixel, so neighbours that touch in twips touch
    // on the screen too.
    QRect to_rect(double left, double top, double width, double height) const;

private:
    double per_pixel_;
};

}  // namespace quorlin
