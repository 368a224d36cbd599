#include "main_window/main_window.h"

#include "main_window_fixture.h"
#include "support/accessibility_events.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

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
