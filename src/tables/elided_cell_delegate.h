#pragma once

#include <QStyledItemDelegate>

class QFontMetrics;

namespace quorlin {

// Draws the viewer's cells so that nothing is cut without a sign: a path that does not fit its
// cell keeps the start of its folders and its whole name, with an ellipsis for what is left out
// ("\d46\…\file_066.txt"); other texts are elided in their middle by the view.
class ElidedCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    ElidedCellDelegate(int path_column, QObject* parent);

    // The path as it fits into width pixels: whole when it fits; else the start of its folders up
    // to a separator, an ellipsis and the name, which stays whole; a name too long even for that
    // is elided in its middle.
    static QString elided_path(const QString& path, const QFontMetrics& metrics, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    int path_column_;
};

}  // namespace quorlin
