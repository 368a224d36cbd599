// The main window over the real UI services, with clicks and keys queued as the window system
// queues them: what the user's input does at the real pump's timing.

#include "engine/compare_state.h"
#include "main_window/log_view.h"
#include "main_window/main_window.h"
#include "main_window/run_log.h"
#include "platform/qt_ui_services.h"
#include "recent/recent_folders.h"
#include "support/qt_printers.h"
#include "support/temp_tree.h"
#include "support/wait_until.h"

#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace quorlin {
namespace {

// The real UI services, with a step of the test's own at each of the scans' repaints, just before
// the repaint handles events: input queued there meets that very repaint.
class RepaintCountingUiServices : public QtUiServices {
public:
    void pump(PumpMode mode) override {
        if (mode == PumpMode::PaintOnly) {
            ++repaints;
            if (on_repaint) {
                on_repaint();
            }
        }
        QtUiServices::pump(mode);
    }

    int repaints = 0;
    std::function<void()> on_repaint;
};

class MainWindowLiveInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid() && left_.valid() && right_.valid());
        recent_ = std::make_unique<RecentFolders>(dir_.filePath(QStringLiteral("quorlin.ini")));
        main_window_ = std::make_unique<MainWindow>(state_, ui_, *recent_);
        ui_.set_parent_window(main_window_.get());
        main_window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window_.get()));
        main_window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_window_.get()));
        find<QComboBox>("left_folder_box")->setEditText(left_.root());
        find<QComboBox>("right_folder_box")->setEditText(right_.root());

        // At every round of event handling: the test's own step, then any message box the run
        // opened is closed, its title kept.
        ticks_.setInterval(0);
        QObject::connect(&ticks_, &QTimer::timeout, [this] {
            if (on_tick_) {
                on_tick_();
            }
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes_ << box->windowTitle();
                box->accept();
            }
        });
        ticks_.start();
    }

    void TearDown() override {
        ticks_.stop();
        // Input a run left held is handed over while the window is still whole.
        QCoreApplication::processEvents();
    }

    template <class T>
    T* find(const char* name) {
        T* child = main_window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // A click on the middle of a control; the right button opens a context menu on its press.
    void queue_click(QWidget* control, Qt::MouseButton button = Qt::LeftButton) {
        const QPointF at = control->mapTo(main_window_.get(), control->rect().center());
        const QPointF global = main_window_->mapToGlobal(at);
        QWindow* window = main_window_->windowHandle();
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, at, global, button, button, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, at, global, Qt::NoButton, button, QEvent::MouseButtonRelease);
    }

    // A key pressed and released in a window.
    static void queue_key(QWindow* window, Qt::Key key, const QString& text = QString(),
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, type, key, modifiers, text);
        }
    }

    // A click on Clear Log, then a click in the log box and "x" typed there.
    void queue_clear_log_and_typing(QWidget* log_box) {
        queue_click(find<QPushButton>("clear_log_button"));
        queue_click(log_box);
        queue_key(main_window_->windowHandle(), Qt::Key_X, QStringLiteral("x"));
    }

    // A key pressed and released with Alt held.
    void queue_alt_key(Qt::Key key, const QString& text) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                main_window_->windowHandle(), type, key, Qt::AltModifier, text);
        }
    }

    // How long a wait for the run may take: longer than usual, as the runs here pump at the real
    // services' pace.
    static constexpr int kWaitMs = 10000;

    QStringList log_lines() const {
        QStringList lines = main_window_->run_log().text().split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        return lines;
    }

    bool scanning() const {
        return state_.running && log_lines() == QStringList{"Starting collecting files..."};
    }

    // Fifty left files in one folder, none of them on the right, and a right tree of 110 folders:
    // the scans repaint at every folder, so the right scan repaints 111 times. Made once, by the
    // first test that needs them: the tests only read them.
    static void make_scan_trees() {
        scan_left_ = std::make_unique<testing::TempTree>();
        scan_right_ = std::make_unique<testing::TempTree>();
        for (int i = 0; i < 50; ++i) {
            scan_left_->file(QStringLiteral("f%1.txt").arg(i, 2, 10, QChar(u'0')), "x");
        }
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j < 10; ++j) {
                scan_right_->folder(QStringLiteral("d%1/e%2").arg(i).arg(j));
            }
        }
    }
    // The repaint at which the tests give their input: one of the right scan's, with a hundred
    // more to come.
    static constexpr int kInputRepaint = 5;
    // Runs the step at the chosen repaint of the scans, and counts the repaints after it.
    void at_input_repaint(const std::function<void()>& step, int& repaints_after) {
        ui_.repaints = 0;
        repaints_after = 0;
        ui_.on_repaint = [this, step, &repaints_after] {
            if (ui_.repaints == kInputRepaint) {
                step();
            } else if (ui_.repaints > kInputRepaint) {
                ++repaints_after;
            }
        };
    }
    static void TearDownTestSuite() {
        scan_left_.reset();
        scan_right_.reset();
    }
    void use_scan_trees() {
        if (!scan_left_) {
            make_scan_trees();
        }
        find<QComboBox>("left_folder_box")->setEditText(scan_left_->root());
        find<QComboBox>("right_folder_box")->setEditText(scan_right_->root());
        // Every repaint of the scans handles events, however quickly the machine lists the tree.
        // Input keeps the real interval.
        ui_.set_intervals(QtUiServices::kPollIntervalMs, 0);
    }

    static std::unique_ptr<testing::TempTree> scan_left_;
    static std::unique_ptr<testing::TempTree> scan_right_;

    QTemporaryDir dir_;
    testing::TempTree left_;
    testing::TempTree right_;
    CompareState state_;
    RepaintCountingUiServices ui_;
    std::unique_ptr<RecentFolders> recent_;
    std::unique_ptr<MainWindow> main_window_;
    QTimer ticks_;
    std::function<void()> on_tick_;
    QStringList boxes_;
};

std::unique_ptr<testing::TempTree> MainWindowLiveInput::scan_left_;
std::unique_ptr<testing::TempTree> MainWindowLiveInput::scan_right_;

// Stop acts at once during the scans, however it is given: the scans end at the repaint that
// handles it, with the log and tables of a stop at the first gate.
TEST_F(MainWindowLiveInput, StopDuringTheScansEndsThemAtOnce) {
    use_scan_trees();
    enum class Given { Click, AccessKey, Space };
    for (const Given given : {Given::Click, Given::AccessKey, Given::Space}) {
        SCOPED_TRACE(static_cast<int>(given));
        boxes_.clear();
        find<QPushButton>("clear_log_button")->click();
        // Start had the focus, so Stop takes it: Space presses Stop.
        find<QPushButton>("start_button")->setFocus();
        int repaints_after_stop = 0;
        bool given_yet = false;
        at_input_repaint(
            [&] {
                given_yet = scanning();
                switch (given) {
                    case Given::Click:
                        queue_click(find<QPushButton>("stop_button"));
                        break;
                    case Given::AccessKey:
                        queue_alt_key(Qt::Key_T, QStringLiteral("t"));
                        break;
                    case Given::Space:
                        queue_key(main_window_->windowHandle(), Qt::Key_Space, QStringLiteral(" "));
                        break;
                }
            },
            repaints_after_stop);
        find<QPushButton>("start_button")->click();
        ui_.on_repaint = nullptr;

        EXPECT_TRUE(given_yet);
        // The repaint that handled the stop is the scans' last; a scan that went on would
        // repaint at each of its hundred folders still to come.
        EXPECT_EQ(repaints_after_stop, 0);
        EXPECT_EQ(log_lines(), QStringList({"Starting collecting files...",
                                            "Done. Start comparing...", "Comparing stopped."}));
        for (const TableKind kind :
             {TableKind::OnlyLeft, TableKind::OnlyRight, TableKind::Identical,
              TableKind::ContentOnly, TableKind::SizeAndContent}) {
            EXPECT_EQ(state_.table(kind).last(), 0) << static_cast<int>(kind);
        }
        EXPECT_EQ(state_.examined, 0);
        EXPECT_TRUE(boxes_.isEmpty());
        EXPECT_FALSE(state_.running);
    }
}

TEST_F(MainWindowLiveInput, PauseClickedDuringTheScansHoldsTheFirstGate) {
    use_scan_trees();
    int repaints_after_click = 0;
    bool clicked = false;
    bool resumed = false;
    at_input_repaint(
        [&] {
            clicked = scanning();
            queue_click(find<QPushButton>("pause_button"));
        },
        repaints_after_click);
    on_tick_ = [&] {
        if (!resumed && state_.paused &&
            log_lines().contains(QStringLiteral("Comparing paused."))) {
            queue_click(find<QPushButton>("pause_button"));  // Resume
            resumed = true;
        }
    };
    find<QPushButton>("start_button")->click();
    ui_.on_repaint = nullptr;

    EXPECT_TRUE(clicked);
    EXPECT_TRUE(resumed);
    // The click came with the right scan's hundred folders still to repaint at.
    EXPECT_GE(repaints_after_click, 100);
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 4),
              QStringList({"Starting collecting files...", "Done. Start comparing...",
                           "Comparing paused.", "Comparing resumed."}));
    EXPECT_EQ(lines.at(4), state_.left_files.at(1) + QStringLiteral(" doesn't exist under ") +
                               scan_right_->root() + u'.');
    EXPECT_EQ(state_.only_left.last(), 50);
    EXPECT_EQ(boxes_, QStringList{"Report"});
}

// Every other input given during the scans waits for the first gate and acts there, in its order:
// Clear Log empties the log of the scans' two lines, a click in the log box takes the focus, the
// keys typed next go into the box, and Ctrl+A opens the About box from its menu item.
TEST_F(MainWindowLiveInput, OtherInputDuringTheScansActsAtTheFirstGateInItsOrder) {
    use_scan_trees();
    auto* log_box = find<LogView>("log_box");
    int repaints_after_input = 0;
    bool queued = false;
    QStringList log_at_about;
    at_input_repaint(
        [&] {
            queued = scanning();
            queue_clear_log_and_typing(log_box);
            queue_key(main_window_->windowHandle(), Qt::Key_Y, QStringLiteral("y"));
            queue_key(main_window_->windowHandle(), Qt::Key_A, QString(), Qt::ControlModifier);
        },
        repaints_after_input);
    on_tick_ = [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->windowTitle() == QStringLiteral("Help")) {
                log_at_about = log_lines();
            }
        }
    };
    find<QPushButton>("start_button")->click();
    on_tick_ = nullptr;
    ui_.on_repaint = nullptr;

    ASSERT_TRUE(queued);
    // The input came with the right scan's hundred folders still to repaint at.
    EXPECT_GE(repaints_after_input, 100);
    EXPECT_EQ(log_at_about, QStringList{"xy"});
    EXPECT_EQ(boxes_, QStringList({"Help", "Report"}));
    // The run's lines are appended at the very end, the first one after the typed text.
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 50);
    EXPECT_EQ(lines.at(0), QStringLiteral("xy") + state_.left_files.at(1) +
                               QStringLiteral(" doesn't exist under ") + scan_right_->root() +
                               u'.');
    EXPECT_EQ(state_.only_left.last(), 50);
    EXPECT_EQ(main_window_->focusWidget(), log_box);
}

// Input given during the scans before a Stop keeps its effect, and the Stop acts after it, in its
// order: the log box emptied and typed into, the stop logged after the typed text, and the focus
// on Stop, which hands it to Start at the end.
TEST_F(MainWindowLiveInput, InputBeforeAStopDuringTheScansKeepsItsEffect) {
    use_scan_trees();
    auto* log_box = find<LogView>("log_box");
    int repaints_after_input = 0;
    bool queued = false;
    at_input_repaint(
        [&] {
            queued = scanning();
            queue_clear_log_and_typing(log_box);
            queue_click(find<QPushButton>("stop_button"));
        },
        repaints_after_input);
    find<QPushButton>("start_button")->click();
    ui_.on_repaint = nullptr;

    ASSERT_TRUE(queued);
    // The Stop waited behind the input given before it, so the scans went on to their end.
    EXPECT_GE(repaints_after_input, 100);
    EXPECT_EQ(log_lines(), QStringList{"xComparing stopped."});
    EXPECT_EQ(state_.examined, 0);
    EXPECT_EQ(state_.only_left.last(), 0);
    EXPECT_TRUE(boxes_.isEmpty());
    EXPECT_FALSE(state_.running);
    EXPECT_EQ(main_window_->focusWidget(), find<QPushButton>("start_button"));
}

// The log box's context menu holds the run for as long as it is open, as a pause does: the right
// files of the pairs after the one being compared, deleted while the menu is open, are missing at
// their steps, though they had been read, whole, before the menu opened.
TEST_F(MainWindowLiveInput, TheLogBoxMenuHoldsAContentRunAsAPauseDoes) {
    // A big pair compared in many blocks, a gate after each, and small pairs after it.
    left_.sized_file(QStringLiteral("big.bin"), qint64{16} << 20);
    right_.sized_file(QStringLiteral("big.bin"), qint64{16} << 20);
    constexpr int kSmall = 8;
    for (int k = 0; k < kSmall; ++k) {
        const QString name = QStringLiteral("s/p%1.txt").arg(k);
        left_.file(name, "same");
        right_.file(name, "same");
    }
    find<QCheckBox>("ignore_content_box")->setChecked(false);
    // Every gate handles events, however quickly the machine compares a block.
    ui_.set_intervals(0, 0);

    auto* status = find<QLabel>("status_label");
    bool menu_queued = false;
    int menus = 0;
    bool deleted_while_open = false;
    on_tick_ = [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // The menu's own loop: the run waits in the gate that opened it.
            if (!deleted_while_open) {
                for (int k = 0; k < kSmall; ++k) {
                    QFile::remove(right_.path(QStringLiteral("s/p%1.txt").arg(k)));
                }
                deleted_while_open = state_.running;
                ++menus;
                queue_key(menu->windowHandle(), Qt::Key_Escape);
            }
            return;
        }
        // The label shows the progress of the big pair: the run took the probes of the small
        // pairs, read whole, with the big pair's own.
        if (!menu_queued && state_.running && status->text().startsWith(u"Checking ")) {
            queue_click(find<LogView>("log_box"), Qt::RightButton);
            menu_queued = true;
        }
    };
    find<QPushButton>("start_button")->click();

    ASSERT_TRUE(deleted_while_open);
    EXPECT_EQ(menus, 1);
    ASSERT_EQ(state_.left_files.at(1), QStringLiteral("\\big.bin"));
    QStringList expected = {QStringLiteral("Starting collecting files..."),
                            QStringLiteral("Done. Start comparing..."),
                            QStringLiteral("\\big.bin is identical.")};
    for (qsizetype i = 2; i <= state_.left_files.last(); ++i) {
        const QString path = state_.left_files.at(i);
        const QString missing = right_.root() + path + QStringLiteral(" doesn't exist; ");
        expected << missing + QStringLiteral("you shouldn't invoke sameSize()")
                 << path + QStringLiteral(" is different in size and content.")
                 << missing + QStringLiteral("you shouldn't invoke get_size()");
    }
    EXPECT_EQ(log_lines().mid(0, expected.size()), expected);
    EXPECT_EQ(state_.identical.last(), 1);
    EXPECT_EQ(state_.size_diff.last(), kSmall);
    EXPECT_EQ(boxes_, QStringList{"Report"});
}

TEST_F(MainWindowLiveInput, AccessKeysActAtOnceAndTheBoxNeverChangesDuringTheRun) {
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        left_.file(name, "aaaa");
        right_.file(name, "bbbb");
    }
    auto* ignore_content_box = find<QCheckBox>("ignore_content_box");
    std::vector<bool> toggled_while_running;
    QObject::connect(ignore_content_box, &QCheckBox::toggled,
                     [&] { toggled_while_running.push_back(state_.running); });

    // The two keys sent back to back, in either order. Alt+I before Alt+S unticks Ignore
    // Content before the run; after it, it meets a disabled box and changes nothing.
    struct Case {
        bool untick_first;
        std::vector<bool> toggles;
        const char* line;
    };
    const Case cases[] = {
        {true, {false}, " is different in content only."},
        {false, {}, " has the same size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.untick_first ? "Alt+I, Alt+S" : "Alt+S, Alt+I");
        ignore_content_box->setChecked(true);
        toggled_while_running.clear();
        boxes_.clear();
        // The closed report box leaves no window active on this platform.
        main_window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_window_.get()));
        for (const bool untick : {c.untick_first, !c.untick_first}) {
            queue_alt_key(untick ? Qt::Key_I : Qt::Key_S,
                          untick ? QStringLiteral("i") : QStringLiteral("s"));
        }
        ASSERT_TRUE(testing::wait_until([&] { return boxes_.contains(QStringLiteral("Report")); },
                                        kWaitMs));
        // Both keys have been handled: the second one went into the run's first gates.
        ASSERT_TRUE(testing::wait_until([&] { return !state_.running; }, kWaitMs));
        QCoreApplication::processEvents();

        EXPECT_EQ(toggled_while_running, c.toggles);
        EXPECT_EQ(ignore_content_box->isChecked(), !c.untick_first);
        EXPECT_EQ(state_.examined, 20);
        EXPECT_EQ(log_lines().filter(QString::fromLatin1(c.line)).size(), 20);
    }
}

}  // namespace
}  // namespace quorlin
