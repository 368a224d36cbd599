#pragma once

#include <QPalette>
#include <QPoint>
#include <QWidget>

namespace quorlin {

// A straight line between two points of its parent, one pixel wide, in one colour of the palette.
// It takes no input; its geometry is the smallest rectangle that holds both end points.
class SeparatorLine : public QWidget {
    Q_OBJECT
public:
    SeparatorLine(QPalette::ColorRole colour, QWidget* parent);

    // The end points, in the parent's pixels.
    void set_points(QPoint from, QPoint to);
    QPoint from() const { return from_; }
    QPoint to() const { return to_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPalette::ColorRole colour_;
    QPoint from_;
    QPoint to_;
};

}  // namespace quorlin
