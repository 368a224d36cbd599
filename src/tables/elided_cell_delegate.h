#pragma once

#include <QStyledItemDelegate>

class QFontMetrics;

namespace quorlin {

// Draws the viewer's cells so that nothing is cut without a sign: a path that does not fit its
// cell keeps the start of its folders and its whole name, with an ellipsis for what is left out
// ("\d46\…\file_066.txt"); other texts are elided in their middle by the view. A cell's tooltip
// holds its whole text, broken into lines that fit the screen's width.
class ElidedCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    ElidedCellDelegate(int path_column, QObject* parent);

    // The path as it fits into width pixels: whole when it fits; else the start of its folders up
    // to a separator, an ellipsis and the name, which stays whole; a name too long even for that
    // is elided in its middle.
    static QString elided_path(const QString& path, const QFontMetrics& metrics, int width);

    // The text in lines of at most width pixels each, joined by LF: a line too long is broken
    // after the last separator ("\") or space that keeps it within width, or where no such place
    // is, after the last character that fits. Removing the LFs gives the text back.
    static QString wrapped_lines(const QString& text, const QFontMetrics& metrics, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    int path_column_;
};

}  // namespace quorlin
