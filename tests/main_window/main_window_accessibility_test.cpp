#include "main_window/main_window.h"

#include "main_window/log_view.h"
#include "main_window/run_log.h"

#include "main_window_fixture.h"
#include "support/accessibility_events.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace quorlin {
namespace {

using testing::AccessibilityEvents;
using testing::MainWindowFixture;

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

using MainWindowAccessibility = MainWindowFixture;

// What a screen reader says of each control: every one has a name of its own, the role of what it
// is, and its state. The names of the folder boxes, the browse buttons and the unlabelled controls
// are their own, not their text; the captions are as they show.
TEST_F(MainWindowAccessibility, EveryControlHasItsNameRoleAndState) {
    show_form();
    struct Case {
        const char* object;
        QString name;
        QAccessible::Role role;
        bool enabled;
    };
    const Case cases[] = {
        {"folder_frame", QStringLiteral("Dir"), QAccessible::Grouping, true},
        {"left_folder_box", QStringLiteral("Left folder"), QAccessible::ComboBox, true},
        {"left_browse_button", QStringLiteral("Choose the left folder\u2026"), QAccessible::Button,
         true},
        {"right_folder_box", QStringLiteral("Right folder"), QAccessible::ComboBox, true},
        {"right_browse_button", QStringLiteral("Choose the right folder\u2026"),
         QAccessible::Button, true},
        {"start_button", QStringLiteral("Start"), QAccessible::Button, true},
        {"stop_button", QStringLiteral("Stop"), QAccessible::Button, false},
        {"pause_button", QStringLiteral("Pause"), QAccessible::Button, false},
        {"clear_log_button", QStringLiteral("Clear Log"), QAccessible::Button, true},
        {"reset_button", QStringLiteral("Reset"), QAccessible::Button, true},
        {"ignore_content_box", QStringLiteral("Ignore Content"), QAccessible::CheckBox, true},
        {"status_frame", QStringLiteral("Status"), QAccessible::Grouping, true},
        {"status_label", QStringLiteral("Status"), QAccessible::StaticText, true},
        {"log_frame", QStringLiteral("Log"), QAccessible::Grouping, true},
        {"log_box", QStringLiteral("Log"), QAccessible::EditableText, true},
        {"table_selector", QStringLiteral("Table to show"), QAccessible::ComboBox, true},
        {"show_button", QStringLiteral("Show"), QAccessible::Button, true},
        {"progress_bar", QStringLiteral("Progress"), QAccessible::ProgressBar, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        QWidget* widget = find<QWidget>(c.object);
        ASSERT_NE(widget, nullptr);
        QAccessibleInterface* access = accessible(widget);
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->text(QAccessible::Name), c.name);
        EXPECT_EQ(access->role(), c.role);
        EXPECT_EQ(access->state().disabled, !c.enabled);
        EXPECT_FALSE(access->state().invisible);
    }
    // The text part of an editable combo box is what takes the focus: it says the box's name.
    for (const char* box : {"left_folder_box", "right_folder_box", "table_selector"}) {
        QAccessibleInterface* edit = accessible(find<QComboBox>(box)->lineEdit());
        ASSERT_NE(edit, nullptr) << box;
        EXPECT_EQ(edit->text(QAccessible::Name),
                  accessible(find<QWidget>(box))->text(QAccessible::Name))
            << box;
        EXPECT_EQ(edit->role(), QAccessible::EditableText) << box;
    }
    // A folder box's value is the folder it holds.
    find<QComboBox>("left_folder_box")->setEditText(QStringLiteral("/data/left/"));
    EXPECT_EQ(accessible(find<QWidget>("left_folder_box"))->text(QAccessible::Value),
              QStringLiteral("/data/left/"));
    const QAccessible::State tick = accessible(find<QWidget>("ignore_content_box"))->state();
    EXPECT_TRUE(tick.checkable);
    EXPECT_TRUE(tick.checked);
    EXPECT_TRUE(accessible(find<QComboBox>("left_folder_box")->lineEdit())->state().focused);

    // A run locks the folder boxes, the browse buttons and the tick, and unlocks Stop and Pause.
    main_window().enter_running_state();
    for (const char* locked : {"left_folder_box", "left_browse_button", "right_folder_box",
                               "right_browse_button", "start_button", "ignore_content_box"}) {
        EXPECT_TRUE(accessible(find<QWidget>(locked))->state().disabled) << locked;
    }
    for (const char* unlocked : {"stop_button", "pause_button"}) {
        EXPECT_FALSE(accessible(find<QWidget>(unlocked))->state().disabled) << unlocked;
    }
}

// The status line is named "Status"; what it says is its description.
TEST_F(MainWindowAccessibility, TheStatusLineSaysItsTextUnderItsName) {
    show_form();
    QAccessibleInterface* status = accessible(find<QLabel>("status_label"));
    ASSERT_NE(status, nullptr);
    main_window().set_status(QStringLiteral("1024 of 4096 bytes"));
    EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("Status"));
    EXPECT_EQ(status->text(QAccessible::Description), QStringLiteral("1024 of 4096 bytes"));
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// A run that fills the log: a line for each of many paths, a look at the window (a pump) every
// thousand lines, the status line set at every line, as a content comparison sets it at every
// block.
class MainWindowAccessibilityDuringARun : public MainWindowFixture {
protected:
    static constexpr int kLines = 100000;
    static constexpr int kLinesPerPump = 1000;

    void run_lines() {
        main_window().set_run_command([](RunContext& ctx) {
            for (int i = 1; i <= kLines; ++i) {
                ctx.view.update_log(QStringLiteral("\\dir\\file %1.txt").arg(i));
                ctx.view.set_status(QStringLiteral("Checking %1/%2 b...").arg(i).arg(kLines));
                if (i % kLinesPerPump == 0) {
                    ctx.ui.pump();
                }
            }
        });
        started_.start();
        find<QPushButton>("start_button")->click();
        run_ms_ = started_.elapsed();
    }

    QElapsedTimer started_;
    qint64 run_ms_ = 0;
};

TEST_F(MainWindowAccessibilityDuringARun, TheLogIsToldAsOneInsertionPerLook) {
    show_form();
    AccessibilityEvents events;
    ASSERT_TRUE(AccessibilityEvents::active());
    run_lines();
    QCoreApplication::processEvents();

    QWidget* log_box = find<QWidget>("log_box");
    const auto inserted = events.of(QAccessible::TextInserted, log_box);
    // One insertion for each pump, and at most one more for the lines after the last.
    EXPECT_GE(inserted.size(), 1u);
    EXPECT_LE(inserted.size(), std::size_t{kLines / kLinesPerPump + 1});
    QString told;
    for (const auto& event : inserted) {
        told += event.text;
    }
    EXPECT_EQ(told,
              main_window().run_log().text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The caret goes to the end once per look as well, not once per line.
    EXPECT_LE(events.count(QAccessible::TextCaretMoved, log_box),
              std::size_t{kLines / kLinesPerPump + 2});
}

TEST_F(MainWindowAccessibilityDuringARun, TheStatusLineChangesAFewTimesASecond) {
    show_form();
    AccessibilityEvents events;
    ASSERT_TRUE(AccessibilityEvents::active());
    run_lines();
    auto* status = find<QLabel>("status_label");
    // However long the run took, its status line told assistive technology of a change at most
    // four times a second, and its own name never changed.
    EXPECT_LE(events.count_for(status), static_cast<std::size_t>(run_ms_ / 250 + 2));
    EXPECT_EQ(events.count(QAccessible::NameChanged, status), 0u);
    // When the run ends, what the status line says is its last text.
    EXPECT_EQ(status->text(), QStringLiteral("Checking 100000/100000 b..."));
    EXPECT_EQ(accessible(status)->text(QAccessible::Description), status->text());
    EXPECT_EQ(accessible(status)->text(QAccessible::Name), QStringLiteral("Status"));
}

TEST_F(MainWindowAccessibilityDuringARun, TheLastStatusOfAStretchIsToldWhenTheStretchEnds) {
    show_form();
    AccessibilityEvents events;
    ASSERT_TRUE(AccessibilityEvents::active());
    auto* status = find<QLabel>("status_label");
    QString described_in_run;
    main_window().set_run_command([&](RunContext& ctx) {
        ctx.view.set_status(QStringLiteral("Checking 1/9 b..."));
        ctx.ui.pump();
        ctx.view.set_status(QStringLiteral("Checking 5/9 b..."));
        ctx.ui.pump();
        // A quarter of a second later the last text is told, by the next look at the window.
        ASSERT_TRUE(testing::wait_until([&] {
            QCoreApplication::processEvents();
            return accessible(status)->text(QAccessible::Description) ==
                   QStringLiteral("Checking 5/9 b...");
        }));
        described_in_run = accessible(status)->text(QAccessible::Description);
    });
    find<QPushButton>("start_button")->click();
    EXPECT_EQ(described_in_run, QStringLiteral("Checking 5/9 b..."));
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

using MainWindowAccessKeys = MainWindowFixture;

// An access key that acts at once also moves the focus to its control, so that a screen reader
// says what the key did.
TEST_F(MainWindowAccessKeys, TheControlTakesTheFocusAsItActs) {
    show_form();
    AccessibilityEvents events;
    ASSERT_TRUE(AccessibilityEvents::active());
    struct Case {
        Qt::Key key;
        bool running;
        const char* control;
    };
    const Case cases[] = {
        {Qt::Key_I, false, "ignore_content_box"}, {Qt::Key_C, false, "clear_log_button"},
        {Qt::Key_R, false, "reset_button"},       {Qt::Key_S, false, "start_button"},
        {Qt::Key_T, true, "stop_button"},         {Qt::Key_P, true, "pause_button"},
        {Qt::Key_S, true, "show_button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        if (c.running) {
            main_window().enter_running_state();
        } else {
            main_window().leave_running_state();
        }
        find<QWidget>("log_box")->setFocus();
        events.clear();
        QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
        QWidget* control = find<QWidget>(c.control);
        EXPECT_EQ(QApplication::focusWidget(), control);
        const auto focus = events.of(QAccessible::Focus);
        ASSERT_FALSE(focus.empty());
        EXPECT_EQ(focus.back().object, control);
    }
    // Alt+I was heard as the box it unticked.
    main_window().leave_running_state();
    find<QWidget>("log_box")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    QAccessibleInterface* box = accessible(find<QWidget>("ignore_content_box"));
    EXPECT_TRUE(box->state().focused);
    EXPECT_EQ(box->state().checked, main_window().ignore_content());
}

// At the start and the end of a run the focus moves once: from Start to Stop, and back.
TEST_F(MainWindowAccessKeys, TheFocusMovesOnceWhenARunStartsAndEnds) {
    show_form();
    find<QWidget>("start_button")->setFocus();
    QStringList moves;
    const QMetaObject::Connection watch = QObject::connect(
        qApp, &QApplication::focusChanged, &main_window(), [&](QWidget*, QWidget* now) {
            moves << (now != nullptr ? now->objectName() : QStringLiteral("none"));
        });
    QStringList at_start;
    main_window().set_run_command([&](RunContext& ctx) {
        ctx.view.enter_running_state();
        at_start = moves;
        moves.clear();
        ctx.view.leave_running_state();
    });
    find<QPushButton>("start_button")->click();
    QObject::disconnect(watch);
    EXPECT_EQ(at_start, QStringList{QStringLiteral("stop_button")});
    EXPECT_EQ(moves, QStringList{QStringLiteral("start_button")});
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// What a context menu showed when it opened: the menu, and the item it started on.
struct OpenedMenu {
    QString first_item;  // the text of the active item, "" for none
    bool told = false;   // assistive technology heard the menu's focus move to an item
};

// Runs open, which opens a context menu in its own loop, and closes the menu once it has settled
// on an item (or after many rounds without one).
OpenedMenu watch_menu(AccessibilityEvents& events, const std::function<void()>& open) {
    OpenedMenu seen;
    int rounds = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        if (menu->activeAction() != nullptr || ++rounds > 200) {
            seen.first_item = menu->activeAction() != nullptr ? menu->activeAction()->text() : "";
            seen.told = events.count(QAccessible::Focus, menu) > 0;
            menu->close();
        }
    });
    events.clear();
    watch.start();
    open();
    watch.stop();
    return seen;
}

TEST_F(MainWindowAccessibility, TheKeyboardOpensTheLogBoxMenuOnItsFirstItem) {
    show_form();
    AccessibilityEvents events;
    ASSERT_TRUE(AccessibilityEvents::active());
    auto* log_box = find<LogView>("log_box");
    log_box->setFocus();
    main_window().update_log(QStringLiteral("# of files only right has: 7"));
    main_window().run_log().flush();
    struct Case {
        const char* how;
        bool selected;
        QString first;
    };
    for (const Case& c : {Case{"Shift+F10", true, QStringLiteral("Cu&t")},
                          Case{"Shift+F10", false, QStringLiteral("Select All")},
                          Case{"Menu", true, QStringLiteral("Cu&t")}}) {
        SCOPED_TRACE(std::string(c.how) + (c.selected ? ", a selection" : ""));
        if (c.selected) {
            log_box->set_selection(LogView::Position{0, 0}, LogView::Position{0, 4});
        } else {
            log_box->set_caret(log_box->end());
        }
        QGuiApplication::clipboard()->clear();
        const OpenedMenu seen = watch_menu(events, [&] {
            if (std::string(c.how) == "Menu") {
                // What the platform sends for the Menu key.
                const QPoint at = log_box->rect().center();
                QContextMenuEvent event(QContextMenuEvent::Keyboard, at, log_box->mapToGlobal(at));
                QApplication::sendEvent(log_box, &event);
            } else {
                QTest::keyClick(log_box, Qt::Key_F10, Qt::ShiftModifier);
            }
        });
        EXPECT_EQ(seen.first_item, c.first);
        EXPECT_TRUE(seen.told);
    }
}

}  // namespace
}  // namespace quorlin
