#include "platform/screen_fit.h"

#include <QEvent>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quorlin {

namespace {

class FitOnShow : public QObject {
public:
    explicit FitOnShow(QWidget& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show) {
            fit_to_screen(window_);
        }
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace

void fit_to_screen(QWidget& window) {
    if (!window.isWindow() ||
        (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
        return;
    }
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // The frame that the window system puts around the window, where it is known already.
    QMargins frame;
    if (const QWindow* handle = window.windowHandle()) {
        frame = handle->frameMargins();
    }
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    const QSize size = window.size().boundedTo(room);
    if (size != window.size()) {
        // A window of a fixed size gets a smaller fixed size; any other may be made smaller than
        // its least size where that is larger than the screen.
        if (window.minimumSize() == window.maximumSize()) {
            window.setFixedSize(size);
        } else {
            window.setMinimumSize(window.minimumSize().boundedTo(size));
            window.resize(size);
        }
    }
    // The frame's top left corner, moved as little as it takes to bring the whole frame in.
    const QSize outer = window.size().grownBy(frame);
    const QPoint at = window.pos();
    const int x =
        std::max(area.left(), std::min(at.x(), area.left() + area.width() - outer.width()));
    const int y =
        std::max(area.top(), std::min(at.y(), area.top() + area.height() - outer.height()));
    if (QPoint(x, y) != at) {
        window.move(x, y);
    }
}

void keep_on_screen(QWidget& window) {
    window.installEventFilter(new FitOnShow(window));
}

}  // namespace quorlin
