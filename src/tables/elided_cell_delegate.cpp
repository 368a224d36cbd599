#include "tables/elided_cell_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QToolTip>

#include <vector>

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

QString ElidedCellDelegate::wrapped_lines(const QString& text, const QFontMetrics& metrics,
                                          int width) {
    const auto fits = [&](QStringView piece) {
        return metrics.horizontalAdvance(piece.toString()) <= width;
    };
    QString out;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (n > 0) {
            out += u'\n';
        }
        QStringView rest = lines.at(n);
        while (!rest.isEmpty() && !fits(rest)) {
            // The ends of the characters as the user sees them, so that no line splits one.
            std::vector<qsizetype> ends;
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
            for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
                ends.push_back(at);
            }
            // The most characters that fit, found by halving; at least one, so that every line
            // takes something even where the screen is narrower than a character.
            std::size_t most = 0;
            std::size_t too_many = ends.size();
            while (too_many - most > 1) {
                const std::size_t mid = (most + too_many) / 2;
                (fits(rest.left(ends[mid])) ? most : too_many) = mid;
            }
            qsizetype cut = ends[most];
            // A break after a separator or a space reads better than one inside a name, as long
            // as the line keeps at least half of what would fit.
            for (qsizetype at = cut; at > cut / 2; --at) {
                if (rest.at(at - 1) == u'\\' || rest.at(at - 1) == u' ') {
                    cut = at;
                    break;
                }
            }
            out += rest.left(cut);
            rest = rest.sliced(cut);
            if (!rest.isEmpty()) {
                out += u'\n';
            }
        }
        out += rest;
    }
    return out;
}

bool ElidedCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString text = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // The tip's label keeps a margin of the style's frame width and one pixel more on each side,
    // and adds a pixel of its own; one more is kept to spare.
    QScreen* screen = QGuiApplication::screenAt(event->globalPos());
    if (screen == nullptr) {
        screen = view->screen();
    }
    const int frame = view->style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, view);
    const int room = screen->availableGeometry().width() - 2 * (frame + 1) - 2;
    QToolTip::showText(event->globalPos(),
                       wrapped_lines(text, QFontMetrics(QToolTip::font()), room), view->viewport(),
                       view->visualRect(index));
    return true;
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
