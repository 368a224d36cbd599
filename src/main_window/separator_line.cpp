/*
 * Keeps two end points in the parent's coordinates, sizes the widget to hold them and draws the
 * line between them.
 */
#include "main_window/separator_line.h"

#include <QPainter>

namespace quorlin {

SeparatorLine::SeparatorLine(QPalette::ColorRole colour, QWidget* parent)
    : QWidget(parent), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void SeparatorLine::set_points(QPoint from, QPoint to) {
    from_ = from;
    to_ = to;
    setGeometry(QRect(from, to).normalized());
    update();
}

void SeparatorLine::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(QPen(palette().color(colour_), 0));
    // The painter's origin is the widget's corner: at position (10, 5), the parent's point (50, 5)
    // becomes (40, 0).
    painter.drawLine(from_ - pos(), to_ - pos());
}

}  // namespace quorlin
