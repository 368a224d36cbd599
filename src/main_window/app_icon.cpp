/*
 * Rasterises one SVG resource into a multi-size icon, or gives a null icon when the SVG does not
 * load.
 */
#include "main_window/app_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace quorlin {

QIcon app_icon() {
    QSvgRenderer renderer(QStringLiteral(":/quorlin/quorlin.svg"));
    QIcon icon;
    if (!renderer.isValid()) {
        return icon;
    }
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        // A new QPixmap starts with undefined pixels, which would show around the drawing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace quorlin
