/*
 * Drives a FiltersDialog through its controls and through key presses, and checks the options it
 * shows, the options it hands back and the result it closes with. show() makes the dialog and
 * waits until it is active, which the key tests depend on because key() sends to whichever widget
 * has the focus. child() finds controls by object name, so renaming one in the dialog breaks these
 * tests. Effects of access keys and of closing are awaited with wait_until() before they are
 * judged.
 */
#include "main_window/filters_dialog.h"

#include "support/qt_printers.h"
#include "support/wait_until.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

class FiltersDialogTest : public ::testing::Test {
protected:
    // Shows the dialog over these options and waits until it has the focus.
    void show(const FilterOptions& options) {
        // A second call replaces the dialog of the first, so a test can loop over cases and start
        // each with fresh controls.
        dialog_ = std::make_unique<FiltersDialog>(options);
        dialog_->show();
        // A failed ASSERT here leaves only show(), not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    }

    template <class T>
    T* child(const char* name) {
        // A wrong name or type is reported but does not stop the test; the caller gets null, and
        // has to assert on it before use if it wants to end cleanly.
        T* found = dialog_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The focus is looked up anew for each key, so in a sequence such as Tab, Space the Space
        // lands on the widget that Tab moved to.
        QTest::keyClick(focus(), key, modifiers);
    }

    std::unique_ptr<FiltersDialog> dialog_;
};

TEST_F(FiltersDialogTest, ShowsTheOptionsItWasGivenAndHandsBackWhatItShows) {
    FilterOptions options;
    options.rules = QStringLiteral("build/\n*.o");
    options.compare_hidden = true;
    show(options);
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Filters"));
    EXPECT_EQ(child<QPlainTextEdit>("rules_box")->toPlainText(), options.rules);
    EXPECT_FALSE(child<QCheckBox>("gitignore_box")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("hidden_box")->isChecked());
    EXPECT_EQ(child<QCheckBox>("gitignore_box")->text(),
              QStringLiteral("&Use the .gitignore files of both trees"));
    EXPECT_EQ(child<QCheckBox>("hidden_box")->text(), QStringLiteral("Compare &hidden files too"));

    // Leading blanks, an escaped trailing blank and empty last lines are what trimming would
    // destroy; the blank after the backslash is part of the rule.
    child<QPlainTextEdit>("rules_box")->setPlainText(QStringLiteral("  spaced \\ \n\n"));
    child<QCheckBox>("gitignore_box")->setChecked(true);
    child<QCheckBox>("hidden_box")->setChecked(false);
    // options() is read while the dialog is still open: it reflects the controls and needs no OK
    // first.
    const FilterOptions shown = dialog_->options();
    EXPECT_EQ(shown.rules, QStringLiteral("  spaced \\ \n\n"));  // exactly as typed
    EXPECT_TRUE(shown.use_gitignore);
    EXPECT_FALSE(shown.compare_hidden);
}

TEST_F(FiltersDialogTest, EveryControlHasAnAccessibleNameAndAnAccessKey) {
    show(FilterOptions{});
    struct Control {
        const char* name;
        const char* accessible;
        Qt::Key key;  // with Alt
    };
    const Control controls[] = {
        {"rules_box", "Rules", Qt::Key_R},
        {"gitignore_box", "Use the .gitignore files of both trees", Qt::Key_U},
        {"hidden_box", "Compare hidden files too", Qt::Key_H},
        {"ok_button", "OK", Qt::Key_O},
        {"cancel_button", "Cancel", Qt::Key_C},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* widget = child<QWidget>(c.name);
        ASSERT_NE(widget, nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        // The accessible name is the label without the "&" that marks the access key.
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromLatin1(c.accessible));
    }
    // Alt+R puts the caret in the rules box, through its label.
    child<QCheckBox>("hidden_box")->setFocus();
    // The focus was moved to a check box first, so finding it in the rules box can only be the
    // work of Alt+R.
    key(Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(testing::wait_until([&] { return focus() == child<QWidget>("rules_box"); }));
    // Alt+U and Alt+H tick their boxes, from the rules box, without typing into it.
    key(Qt::Key_U, Qt::AltModifier);
    key(Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(testing::wait_until([&] {
        return child<QCheckBox>("gitignore_box")->isChecked() &&
               child<QCheckBox>("hidden_box")->isChecked();
    }));
    // An access key that was also taken as typing would have left a "u" or "h" here.
    EXPECT_EQ(child<QPlainTextEdit>("rules_box")->toPlainText(), QString());
    // Alt+C cancels.
    key(Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(testing::wait_until([&] { return !dialog_->isVisible(); }));
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

TEST_F(FiltersDialogTest, TheKeyboardAloneWritesRulesAndAnswers) {
    struct Case {
        const char* name;
        // The keys typed after the rules; the focus starts in the rules box.
        std::vector<Qt::Key> keys;
        QDialog::DialogCode result;
        bool gitignore;  // the box's tick afterwards
    };
    // Every case ticks the .gitignore box first. From there three Tabs reach Cancel, where Enter
    // rejects, while Enter on the check box itself accepts.
    const Case cases[] = {
        // Tab leaves the rules box for the first check box, Space ticks it, Enter presses OK.
        {"Enter on a check box presses OK",
         {Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return},
         QDialog::Accepted,
         true},
        {"Enter on Cancel presses Cancel",
         {Qt::Key_Tab, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return},
         QDialog::Rejected,
         true},
        {"Esc cancels", {Qt::Key_Tab, Qt::Key_Space, Qt::Key_Escape}, QDialog::Rejected, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(FilterOptions{});
        ASSERT_EQ(focus(), child<QWidget>("rules_box"));
        // Enter in the rules box makes a new line and leaves the dialog open; Tab is no rule.
        QTest::keyClicks(focus(), QStringLiteral("build/"));
        key(Qt::Key_Return);
        QTest::keyClicks(focus(), QStringLiteral("*.o"));
        EXPECT_TRUE(dialog_->isVisible());
        for (const Qt::Key k : c.keys) {
            key(k);
        }
        EXPECT_TRUE(testing::wait_until([&] { return !dialog_->isVisible(); }));
        EXPECT_EQ(dialog_->result(), c.result);
        // One line feed from Enter and nothing from Tab: the keys that moved the focus left no
        // character behind.
        EXPECT_EQ(dialog_->options().rules, QStringLiteral("build/\n*.o"));
        // The tick is still reported after a rejection, because options() tells what the controls
        // hold; only result() tells whether the user agreed to it.
        EXPECT_EQ(dialog_->options().use_gitignore, c.gitignore);
    }
}

}  // namespace
}  // namespace quorlin
