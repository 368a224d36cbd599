#include "platform/qt_ui_services.h"

#include "support/accessibility_events.h"

#include <qpa/qwindowsysteminterface.h>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include "platform/file_system.h"
#include "support/qt_printers.h"
#include "support/temp_tree.h"
#include "support/when_shown.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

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

TEST(QtUiServices, WhileAssistiveTechnologyListensThePumpHandlesEventsSooner) {
    testing::AccessibilityEvents listening;
    ASSERT_TRUE(testing::AccessibilityEvents::active());
    QtUiServices ui;
    Counter receiver(kPosted);
    ui.pump();
    // A screen reader's question waits a few milliseconds, not a whole frame.
    static_assert(QtUiServices::kAssistedIntervalMs + 2 < QtUiServices::kPollIntervalMs);
    for (const PumpMode mode : {PumpMode::Poll, PumpMode::PaintOnly}) {
        QCoreApplication::postEvent(&receiver, new QEvent(kPosted));
        QThread::msleep(QtUiServices::kAssistedIntervalMs + 2);
        ui.pump(mode);
    }
    EXPECT_EQ(receiver.count, 2);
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

// Runs a handler when a posted event reaches it: a command that the pump runs.
class Handler : public QObject {
public:
    explicit Handler(std::function<void()> run) : run_(std::move(run)) {}
    bool ran = false;

protected:
    bool event(QEvent* e) override {
        if (e->type() != kPosted) {
            return QObject::event(e);
        }
        ran = true;
        run_();
        return true;
    }

private:
    std::function<void()> run_;
};

// A nested event loop that ends by itself at its first round, with inner_loops more loops nested
// inside it.
void run_nested_loop(int inner_loops = 0) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop, inner_loops] {
        if (inner_loops > 0) {
            run_nested_loop(inner_loops - 1);
        }
        loop.quit();
    });
    loop.exec();
}

// A context menu as a view opens one: a modal loop of Qt's own, closed here by a timer.
void run_context_menu(const std::function<void()>& while_open = {}) {
    QMenu menu;
    menu.addAction(QStringLiteral("Select All"));
    QTimer::singleShot(0, &menu, [&menu, while_open] {
        if (while_open) {
            while_open();
        }
        menu.close();
    });
    menu.exec(QPoint(10, 10));
}

// Presses key in the modal window that opens next, once it is shown.
void press_in_next_modal(Qt::Key key) {
    QTimer::singleShot(0, [key] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            QTest::keyClick(modal, key);
        } else {
            press_in_next_modal(key);
        }
    });
}

TEST(QtUiServices, AQuestionThatRemovesSomethingAnswersCancelToEnter) {
    QtUiServices ui;
    struct Row {
        MessageButtons buttons;
        Qt::Key key;
        MessageResult answer;
    };
    const Row rows[] = {
        {MessageButtons::OkCancel, Qt::Key_Return, MessageResult::Ok},
        {MessageButtons::OkCancelDefaultCancel, Qt::Key_Return, MessageResult::Cancel},
        {MessageButtons::OkCancel, Qt::Key_Escape, MessageResult::Cancel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.buttons));
        press_in_next_modal(row.key);
        EXPECT_EQ(
            ui.message_box(QStringLiteral("Go on?"), row.buttons, MessageIcon::None, QString()),
            row.answer);
    }
}

TEST(QtUiServices, EveryNestedLoopThatAHandlerRunsInsideThePumpIsOneHold) {
    QtUiServices ui;
    ui.set_intervals(0, 0);
    ui.pump();
    struct Case {
        const char* name;
        std::function<void()> handler;
        std::uint64_t holds;
    };
    const Case cases[] = {
        {"a handler that returns", [] {}, 0},
        {"a nested event loop", [] { run_nested_loop(); }, 1},
        {"a loop inside a nested loop", [] { run_nested_loop(2); }, 1},
        {"a context menu", [] { run_context_menu(); }, 1},
        {"a pump inside a context menu",
         [&ui] {
             run_context_menu([&ui] {
                 Handler inner([] {});
                 QCoreApplication::postEvent(&inner, new QEvent(kPosted));
                 ui.pump();
                 EXPECT_TRUE(inner.ran);
             });
         },
         1},
        {"a message box, which counts its own loop",
         [&ui] {
             close_next_modal();
             ui.message_box(QStringLiteral("x"), MessageButtons::Ok, MessageIcon::None, QString());
         },
         1},
        {"a context menu inside a modal window",
         [&ui] {
             ui.run_modal([] {
                 QDialog dialog;
                 QTimer::singleShot(0, &dialog, [&dialog] {
                     run_context_menu();
                     dialog.close();
                 });
                 dialog.exec();
             });
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t start = ui.holds();
        Handler handler(c.handler);
        QCoreApplication::postEvent(&handler, new QEvent(kPosted));
        ui.pump();
        EXPECT_TRUE(handler.ran);
        EXPECT_EQ(ui.holds(), start + c.holds);
        // What the pump handles next at its own level is no hold, and no part of the last one.
        Handler after([] {});
        QCoreApplication::postEvent(&after, new QEvent(kPosted));
        ui.pump();
        EXPECT_TRUE(after.ran);
        EXPECT_EQ(ui.holds(), start + c.holds);
    }

    // One loop after another, each run by a pump of its own: each is a hold.
    const std::uint64_t start = ui.holds();
    for (int i = 0; i < 3; ++i) {
        Handler handler([] { run_context_menu(); });
        QCoreApplication::postEvent(&handler, new QEvent(kPosted));
        ui.pump(i == 1 ? PumpMode::WaitForEvent : PumpMode::Poll);
    }
    EXPECT_EQ(ui.holds(), start + 3);

    // A loop that nobody runs inside a pump holds no caller of the pump.
    run_nested_loop();
    run_context_menu();
    EXPECT_EQ(ui.holds(), start + 3);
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

// The control named to act during the repaints takes its click at once; a click on another control
// waits for the next full pump, and a click on the acting control that comes after it waits behind
// it. Input that no full pump follows is handled by the application's own loop.
TEST(QtUiServices, RepaintsLetOnlyTheActingControlsClickThrough) {
    QtUiServices ui;
    ui.set_intervals(0, 0);
    QWidget window;
    window.resize(200, 100);
    auto* acting = new QPushButton(QStringLiteral("Stop"), &window);
    acting->setGeometry(0, 0, 100, 50);
    auto* other = new QPushButton(QStringLiteral("Other"), &window);
    other->setGeometry(100, 0, 100, 50);
    std::vector<QString> clicks;
    for (QPushButton* button : {acting, other}) {
        QObject::connect(button, &QPushButton::clicked,
                         [&clicks, button] { clicks.push_back(button->text()); });
    }
    ui.set_acting_during_repaints(acting);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ui.pump();

    const auto queue_click = [&window](QWidget* control) {
        const QPointF at = control->geometry().center();
        for (const bool press : {true, false}) {
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window.windowHandle(), at, window.mapToGlobal(at),
                press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease);
        }
    };
    queue_click(acting);
    ui.pump(PumpMode::PaintOnly);
    EXPECT_EQ(clicks, std::vector<QString>{"Stop"});

    queue_click(other);
    queue_click(acting);
    ui.pump(PumpMode::PaintOnly);
    EXPECT_EQ(clicks, std::vector<QString>{"Stop"});
    ui.pump(PumpMode::Poll);
    EXPECT_EQ(clicks, std::vector<QString>({"Stop", "Other", "Stop"}));

    queue_click(other);
    ui.pump(PumpMode::PaintOnly);
    EXPECT_EQ(clicks.size(), 3U);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, std::vector<QString>({"Stop", "Other", "Stop", "Other"}));
}

// The filter reads as the program names it, and "*.*" lists every file, one without a dot too.
TEST(QtUiServices, FileDialogFilterReadsAsItsLabelAndMatchesEveryName) {
    testing::TempTree tree;
    ASSERT_TRUE(tree.valid());
    tree.file(QStringLiteral("noext"));
    tree.file(QStringLiteral("with.ext"));
    QtUiServices ui;
    FileDialogSettings& settings = ui.file_dialog();
    settings.filter = QStringLiteral("All Files (*.*)|*.*");
    settings.initial_folder = tree.root();
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        QStringList filters;
        QStringList listed;
        testing::when_shown<QFileDialog>([&](QFileDialog& dialog) {
            if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                for (int i = 0; i < combo->count(); ++i) {
                    filters << combo->itemText(i);
                }
            }
            auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
            if (view != nullptr) {
                // The folder is read by a helper thread of the dialog's model.
                EXPECT_TRUE(QTest::qWaitFor(
                    [view] { return view->model()->rowCount(view->rootIndex()) >= 2; }));
                for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i) {
                    listed << view->model()->index(i, 0, view->rootIndex()).data().toString();
                }
            }
            dialog.reject();
        });
        EXPECT_FALSE(save ? ui.show_save_dialog() : ui.show_open_dialog());
        EXPECT_EQ(filters, QStringList({QStringLiteral("All Files (*.*)")}));
        listed.sort();
        EXPECT_EQ(listed, QStringList({QStringLiteral("noext"), QStringLiteral("with.ext")}));
    }
}

// A "\" in a chosen name is a character of the name: the program's path holds it as U+F05C and
// reaches the chosen file, and the path it hands the dialog finds the same folder again.
TEST(QtUiServices, FileDialogPathsKeepABackslashOfAName) {
    testing::TempTree tree;
    ASSERT_TRUE(tree.valid());
    ASSERT_EQ(::mkdir(tree.native(QString()).append("/x\\y").constData(), 0755), 0);
    tree.native_file("x\\y/f", "12345");
    const QString folder = tree.root() + QStringLiteral("/x\uf05cy");
    QtUiServices ui;
    ui.file_dialog().options = kFileMustExist;
    ui.file_dialog().initial_folder = folder;
    QString shown_folder;
    testing::when_shown<QFileDialog>([&](QFileDialog& dialog) {
        shown_folder = dialog.directory().absolutePath();
        dialog.selectFile(dialog.directory().absoluteFilePath(QStringLiteral("f")));
        static_cast<QDialog&>(dialog).accept();  // as the dialog's own Open button does
    });
    ASSERT_TRUE(ui.show_open_dialog());
    EXPECT_EQ(shown_folder, tree.root() + QStringLiteral("/x\\y"));
    EXPECT_EQ(ui.file_dialog().file_name, folder + QStringLiteral("/f"));
    const auto status = FileSystem().status(ui.file_dialog().file_name);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->size, 5);
}

// A click on the window as the window system delivers it: queued, for the event loop.
void queue_click(Window& window) {
    const QPointF at(20, 20);
    for (const auto& [buttons, type] :
         {std::pair{Qt::MouseButtons(Qt::LeftButton), QEvent::MouseButtonPress},
          std::pair{Qt::MouseButtons(Qt::NoButton), QEvent::MouseButtonRelease}}) {
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window.windowHandle(), at, window.mapToGlobal(at), buttons, Qt::LeftButton, type);
    }
}

TEST(QtUiServices, TheFirstPollAfterARepaintHandlesTheInputItHeldBack) {
    QtUiServices ui;
    Window window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ui.set_intervals(0, 0);
    ui.pump();

    // A poll interval far longer than the test: only the held-back input makes the poll work.
    // Whether the repaint itself was due or not, the poll after it handles the click.
    int presses = 0;
    for (const qint64 paint_ms : {qint64{0}, qint64{60 * 1000}}) {
        ui.set_intervals(60 * 1000, paint_ms);
        queue_click(window);
        ui.pump(PumpMode::PaintOnly);
        EXPECT_EQ(window.presses, presses) << paint_ms;
        ui.pump(PumpMode::Poll);
        EXPECT_EQ(window.presses, ++presses) << paint_ms;
    }

    // With nothing held back, the poll interval holds again.
    queue_click(window);
    ui.pump(PumpMode::Poll);
    EXPECT_EQ(window.presses, presses);
    ui.set_intervals(0, 0);
    ui.pump(PumpMode::Poll);
    EXPECT_EQ(window.presses, presses + 1);
}

}  // namespace
}  // namespace quorlin
