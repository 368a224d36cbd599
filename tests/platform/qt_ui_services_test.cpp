#include "platform/qt_ui_services.h"

#include <qpa/qwindowsysteminterface.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdint>

namespace quorlin {
namespace {

// Counts the events of one type that reach the receiver.
class Counter : public QObject {
public:
    explicit Counter(QEvent::Type type) : type_(type) {}
    int count = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == type_) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }

private:
    QEvent::Type type_;
};

// Counts the paints and mouse presses of a window.
class Window : public QWidget {
public:
    int paints = 0;
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

const QEvent::Type kPosted = static_cast<QEvent::Type>(QEvent::User + 1);

TEST(QtUiServices, PollHandlesAPostedEventOnceTheIntervalHasPassed) {
    QtUiServices ui;
    Counter receiver(kPosted);
    ui.pump();  // the first pump always handles events

    // Within the interval the pump costs nothing and handles nothing.
    ui.set_intervals(60 * 1000, 60 * 1000);
    QCoreApplication::postEvent(&receiver, new QEvent(kPosted));
    ui.pump();
    ui.pump(PumpMode::PaintOnly);
    EXPECT_EQ(receiver.count, 0);

    // Once the interval has passed, the next pump handles it, once.
    ui.set_intervals(QtUiServices::kPollIntervalMs, QtUiServices::kPaintIntervalMs);
    QThread::msleep(QtUiServices::kPollIntervalMs + 2);
    ui.pump();
    EXPECT_EQ(receiver.count, 1);
    QThread::msleep(QtUiServices::kPollIntervalMs + 2);
    ui.pump();
    EXPECT_EQ(receiver.count, 1);
}

TEST(QtUiServices, BeforePumpHookRunsOnlyWhenEventsAreHandled) {
    QtUiServices ui;
    int hooks = 0;
    ui.set_before_pump([&] { ++hooks; });
    ui.pump();
    EXPECT_EQ(hooks, 1);
    ui.set_intervals(60 * 1000, 60 * 1000);
    ui.pump();
    EXPECT_EQ(hooks, 1);
    ui.set_intervals(0, 0);
    ui.pump(PumpMode::PaintOnly);
    EXPECT_EQ(hooks, 2);
}

TEST(QtUiServices, WaitForEventSleepsUntilTheTimerFires) {
    QtUiServices ui;
    ui.pump();  // nothing left over from before
    bool fired = false;
    QTimer::singleShot(30, [&] { fired = true; });
    int blocks = 0;
    QObject guard;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &guard, [&] { ++blocks; });
    // A pump that spun would need thousands of calls for 30 ms; one that sleeps needs one or
    // two, the timer's own and perhaps one for an event the platform sends meanwhile.
    int calls = 0;
    while (!fired && calls < 20) {
        ui.pump(PumpMode::WaitForEvent);
        ++calls;
    }
    EXPECT_TRUE(fired);
    EXPECT_LT(calls, 20);
    EXPECT_GE(blocks, 1);  // it slept in the event dispatcher
}

// Closes the modal window that opens next, once it is shown.
void close_next_modal() {
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        } else {
            close_next_modal();
        }
    });
}

TEST(QtUiServices, EveryBoxDialogAndModalWindowIsAHoldAndNoPumpIs) {
    QtUiServices ui;
    ui.set_intervals(0, 0);
    const std::uint64_t start = ui.holds();

    // Pumps are no hold, however long their handlers take: a paused gate counts its own waits.
    QTimer::singleShot(0, [] { QThread::msleep(40); });
    for (const PumpMode mode : {PumpMode::Poll, PumpMode::PaintOnly, PumpMode::Poll}) {
        ui.pump(mode);
    }
    QTimer::singleShot(1, [] {});
    ui.pump(PumpMode::WaitForEvent);
    EXPECT_EQ(ui.holds(), start);

    // However quickly they close, a box, each dialog and a modal window held their caller.
    close_next_modal();
    ui.message_box(QStringLiteral("x"), MessageButtons::Ok, MessageIcon::None, QString());
    EXPECT_EQ(ui.holds(), start + 1);
    close_next_modal();
    ui.message_box(QStringLiteral("x"), MessageButtons::YesNoCancel, MessageIcon::None, QString());
    EXPECT_EQ(ui.holds(), start + 2);
    close_next_modal();
    ui.show_open_dialog();
    EXPECT_EQ(ui.holds(), start + 3);
    close_next_modal();
    ui.show_save_dialog();
    EXPECT_EQ(ui.holds(), start + 4);
    bool opened = false;
    ui.run_modal([&opened] { opened = true; });
    EXPECT_TRUE(opened);
    EXPECT_EQ(ui.holds(), start + 5);
}

TEST(QtUiServices, PaintOnlyLeavesInputQueuedForTheNextPoll) {
    QtUiServices ui;
    ui.set_intervals(0, 0);
    Window window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ui.pump();

    // A click as the window system delivers it: queued, to be handled by the event loop.
    const QPointF at(20, 20);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window.windowHandle(), at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        QEvent::MouseButtonPress);
    const int paints = window.paints;
    window.update();

    ui.pump(PumpMode::PaintOnly);
    EXPECT_EQ(window.presses, 0);
    EXPECT_GT(window.paints, paints);  // the window still repaints

    ui.pump(PumpMode::Poll);
    EXPECT_EQ(window.presses, 1);

    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window.windowHandle(), at, window.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
        QEvent::MouseButtonRelease);
    ui.pump();
}

}  // namespace
}  // namespace quorlin
