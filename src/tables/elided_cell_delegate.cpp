/*
 * Shortens a path to the pixel width of its cell, then has the style draw the cell. Painting fills
 * a copy of the view's option and replaces the text there, so the model's data stays whole.
 */
#include "tables/elided_cell_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace quorlin {

ElidedCellDelegate::ElidedCellDelegate(int path_column, QObject* parent)
    : QStyledItemDelegate(parent), path_column_(path_column) {}

QString ElidedCellDelegate::elided_path(const QString& path, const QFontMetrics& metrics,
                                        int width) {
    if (metrics.horizontalAdvance(path) <= width) {
        return path;
    }
    // The tail keeps its separator. With no backslash, or only a leading one, there are no folders
    // to drop, and the middle is elided instead.
    const qsizetype name_at = path.lastIndexOf(u'\\');
    if (name_at > 0) {
        const QString tail = QChar(0x2026) + path.sliced(name_at);
        if (metrics.horizontalAdvance(tail) <= width) {
            // The longest start of the folders that fits beside the name.
            qsizetype fits = 0;
            // Bisection: a start of fits characters is known to fit beside the tail, zero having
            // just been measured, while too_long stays above the longest length accepted.
            qsizetype too_long = name_at + 1;
            while (too_long - fits > 1) {
                const qsizetype mid = (fits + too_long) / 2;
                if (metrics.horizontalAdvance(path.left(mid) + tail) <= width) {
                    fits = mid;
                } else {
                    too_long = mid;
                }
            }
            // Cut after a separator, so that no folder name shows only in part.
            const qsizetype separator = fits > 0 ? path.lastIndexOf(u'\\', fits - 1) : -1;
            // For "\d46\run\file.txt" with fits 6, the last separator within "\d46\r" is at 4,
            // giving "\d46\…\file.txt"; with none, only the tail remains.
            return path.left(separator >= 0 ? separator + 1 : 0) + tail;
        }
    }
    return metrics.elidedText(path, Qt::ElideMiddle, width);
}

void ElidedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    if (index.column() == path_column_) {
        // The room the style gives the text: its rectangle less the margin on either side.
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // This must follow initStyleOption, which fills in the text and font metrics used here.
        item.text = elided_path(item.text, item.fontMetrics, text.width() - 2 * margin);
    }
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
}

}  // namespace quorlin
