/*
 * Paints the check box in steps: the style draws the indicator, then the caption is drawn as
 * wrapped text in the contents area, then the focus frame around it. The caption's font is chosen
 * anew at each paint, from the space the style leaves and with the same flags that draw the text.
 */
#include "main_window/wrap_check_box.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace quorlin {

WrapCheckBox::WrapCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {}

void WrapCheckBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();

    // A copy takes the indicator's rectangle, because the contents area below is still worked out
    // from the whole widget's.
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) {
        flags |= Qt::TextHideMnemonic;
    }
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    painter.setFont(caption_font(contents, flags, caption));
    painter.drawItemText(contents, flags, palette(), isEnabled(), caption, QPalette::WindowText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The painter already has the chosen font, so the frame follows the caption even when it
        // was made smaller.
        focus.rect = painter.fontMetrics()
                         .boundingRect(contents, flags & ~Qt::TextHideMnemonic, caption)
                         .intersected(rect());
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

QFont WrapCheckBox::caption_font(const QRect& contents, int flags, const QString& caption) const {
    // The window's own font when the wrapped caption fits; otherwise the largest smaller size that
    // fits, down to two thirds of it, so that no word is cut off.
    QFont candidate = font();
    const double full = candidate.pointSizeF();
    // A font sized in pixels reports -1 here and is used as it is.
    if (full <= 0) {
        return candidate;
    }
    // A 9 point font tries 9, 8.75 and so on down to 6; if none fits, the last size tried is
    // returned.
    for (double size = full; size >= full * 2 / 3; size -= 0.25) {
        candidate.setPointSizeF(size);
        const QRect needed = QFontMetrics(candidate).boundingRect(contents, flags, caption);
        // Wrapping breaks only between words, so one long word can still be too wide.
        if (needed.width() <= contents.width() && needed.height() <= contents.height()) {
            return candidate;
        }
    }
    return candidate;
}

bool WrapCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

}  // namespace quorlin
