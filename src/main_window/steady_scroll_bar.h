#pragma once

#include <QRect>
#include <QScrollBar>

namespace quorlin {

// A scroll bar that repaints for a change of its range or value only when the change shows: the
// slider moves or changes size, or the bar reaches or leaves an end. A log that grows by thousands
// of lines a second moves neither its pinned slider nor a minimum-sized one, and a plain scroll
// bar repaints itself, and the frame beneath it, at every line. Everything else (hover, press,
// resize, style and palette) repaints as in any scroll bar.
class SteadyScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // While held, changes of the range and the value are only noted: the owner sets a new range
    // and then the value that goes with it, and the step between them is never seen. The bar
    // repaints once it is let go, if it looks different from how it was last painted.
    class Hold {
    public:
        explicit Hold(QScrollBar* bar);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        SteadyScrollBar* bar_;  // null for a bar of another kind
    };

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the style draws from the range and the value.
    struct Look {
        QRect slider;
        bool empty = false;     // no range
        bool at_start = false;  // the value at the minimum
        bool at_end = false;    // the value at the maximum
        friend bool operator==(const Look&, const Look&) = default;
    };
    Look look() const;
    void repaint_if_changed();

    Look painted_;
    bool ever_painted_ = false;
    int holds_ = 0;
    bool change_held_ = false;
};

}  // namespace quorlin
