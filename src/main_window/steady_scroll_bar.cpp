/*
 * Range and value changes arrive in sliderChange, which notes them while a Hold lives and
 * otherwise compares the present look with the one stored at the last paint. Only a difference
 * reaches QScrollBar, which then repaints. Holds nest through a counter, and the last one to go
 * settles what was noted.
 */
#include "main_window/steady_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace quorlin {

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

SteadyScrollBar::Hold::Hold(QScrollBar* bar) : bar_(qobject_cast<SteadyScrollBar*>(bar)) {
    if (bar_ != nullptr) {
        ++bar_->holds_;
    }
}

SteadyScrollBar::Hold::~Hold() {
    // With two nested holds, going from 2 to 1 does nothing; going from 1 to 0 compares once,
    // however many changes came.
    if (bar_ != nullptr && --bar_->holds_ == 0 && bar_->change_held_) {
        bar_->change_held_ = false;
        bar_->repaint_if_changed();
    }
}

SteadyScrollBar::Look SteadyScrollBar::look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.slider =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.empty = minimum() == maximum();
    look.at_start = sliderPosition() == minimum();
    look.at_end = sliderPosition() == maximum();
    return look;
}

void SteadyScrollBar::repaint_if_changed() {
    // Any other repaint pending meanwhile paints the bar as it is then.
    if (!ever_painted_ || look() != painted_) {
        QScrollBar::sliderChange(SliderValueChange);
    }
}

void SteadyScrollBar::sliderChange(SliderChange change) {
    if (change == SliderOrientationChange) {
        QScrollBar::sliderChange(change);
    } else if (holds_ > 0) {
        change_held_ = true;
    } else {
        repaint_if_changed();
    }
}

void SteadyScrollBar::paintEvent(QPaintEvent* event) {
    // Stored at every paint, whatever caused it, so the next comparison is with what the screen
    // shows.
    painted_ = look();
    ever_painted_ = true;
    QScrollBar::paintEvent(event);
}

}  // namespace quorlin
