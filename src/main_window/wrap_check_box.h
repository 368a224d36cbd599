#pragma once

#include <QCheckBox>

namespace quorlin {

// A check box whose caption wraps onto more lines when its fixed width is too narrow for one, as
// the window's "Ignore Content" box needs: its width is part of the layout rules. The whole box
// answers clicks, and the caption keeps its access key. A caption that cannot fit even wrapped is
// drawn a little smaller rather than cut off.
class WrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    WrapCheckBox(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QFont caption_font(const QRect& contents, int flags, const QString& caption) const;
};

}  // namespace quorlin
