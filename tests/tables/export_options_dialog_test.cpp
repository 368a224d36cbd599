/*
 * Checks the dialog in which a user ticks the tables to export, and the bit mask it leaves in
 * CompareState. Each test builds the real dialog over the fixture's state, finds the controls by
 * object name, drives them with simulated keys and clicks, and reads export_mask back. Box n
 * stands for the value 2^(n-1), so Ok stores a sum from 0 to 31, Cancel stores -1, and closing the
 * window leaves the mask as it was. Tests that depend on the keyboard focus must wait until the
 * window is active.
 */
#include "tables/export_options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

class ExportOptionsDialogTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so a screen of another density
    // gives one clear failure instead of a list of wrong positions.
    void SetUp() override {
        // The expected places below are in pixels at 96 logical dots per inch (15 twips each).
        ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    }

    // The boxes from top to bottom.

    static constexpr const char* kBoxNames[] = {"only_left_box", "only_right_box", "identical_box",
                                                "content_only_box", "size_and_content_box"};

    // n counts from 1 to 5, as the boxes do on the window, hence the n - 1. The result is null
    // when the dialog has no check box of that name.
    static QCheckBox* box(const ExportOptionsDialog& dialog, int n) {
        return dialog.findChild<QCheckBox*>(QString::fromLatin1(kBoxNames[n - 1]));
    }
    // Gives null when no push button has that name, which is why the design test asserts both
    // buttons before it reads them.
    static QPushButton* button(const ExportOptionsDialog& dialog, const char* name) {
        return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Outlives the dialogs, which are locals of the test bodies, so the mask can still be read
    // once a dialog has closed.
    CompareState state;
};

TEST_F(ExportOptionsDialogTest, DesignOfTheWindowAndItsControls) {
    ExportOptionsDialog dialog(state);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
    // Client area 5040 x 4185 twips, and it cannot be resized.
    EXPECT_EQ(dialog.size(), QSize(336, 279));
    // Equal limits are what pins the window to 336 x 279 pixels, that is 5040 / 15 by 4185 / 15.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);

    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("prompt_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Choose the tables you want to export:"));
    EXPECT_EQ(label->pos(), QPoint(16, 8));
    EXPECT_EQ(label->size(), label->sizeHint());  // sized to its text
    EXPECT_EQ(label->font().family(), QStringLiteral("Comic Sans MS"));
    EXPECT_TRUE(label->font().bold());
    // Where that font is missing a wider one may stand in; the text is then made to fit, never cut.
    EXPECT_LE(label->font().pointSizeF(), 12.0);
    // The lower bound keeps the fitting from passing by shrinking the text until nobody can read
    // it.
    EXPECT_GT(label->font().pointSizeF(), 6.0);
    // right() is the last pixel inside the label, so its edge may reach 329, the same edge the
    // buttons have (272 + 57).
    EXPECT_LE(label->geometry().right(), 328);

    // The & marks the next letter as the Alt shortcut. text() returns it too, so the comparison
    // below also covers the shortcuts.
    const char* captions[] = {
        "paths only &left folder has",
        "paths only &right folder has",
        "paths that are &identical",
        "paths that are different in &content only",
        "paths that are different in &size and content",
    };
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const QCheckBox* check_box = box(dialog, n);
        ASSERT_NE(check_box, nullptr);
        EXPECT_EQ(check_box->text(), QString::fromLatin1(captions[n - 1]));
        // 240, 600 + 480 (n - 1), 3975 x 375 twips, wider only to show a wider font's whole text.
        EXPECT_EQ(check_box->pos(), QPoint(16, 40 + 32 * (n - 1)));
        EXPECT_EQ(check_box->height(), 25);
        // The design width is 265 pixels (3975 / 15). A box may be wider only if its text needs
        // it: with a hint of 250 the width must stay within 265, with a hint of 280 it must be
        // above. The next check then asks for room for the whole text.
        EXPECT_EQ(check_box->width() > 265, check_box->sizeHint().width() > 265);
        EXPECT_LE(check_box->sizeHint().width(), check_box->width());
        EXPECT_LE(check_box->geometry().right(), 328);
        EXPECT_EQ(check_box->font().family(), QStringLiteral("MS Sans Serif"));
        EXPECT_LE(check_box->font().pointSizeF(), 9.75);
        EXPECT_GT(check_box->font().pointSizeF(), 6.0);
    }
    ASSERT_NE(button(dialog, "ok_button"), nullptr);
    ASSERT_NE(button(dialog, "cancel_button"), nullptr);
    EXPECT_EQ(button(dialog, "ok_button")->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(button(dialog, "cancel_button")->text(), QStringLiteral("&Cancel"));
    // Both buttons share the left edge at 272 and stand 32 pixels apart, the same step as between
    // the boxes.
    EXPECT_EQ(button(dialog, "ok_button")->geometry(), QRect(272, 216, 57, 25));
    EXPECT_EQ(button(dialog, "cancel_button")->geometry(), QRect(272, 248, 57, 25));
}

// With one and a half times the application's text, the dialog and its fonts are one and a half
// times as large, and every text still shows whole.
TEST_F(ExportOptionsDialogTest, ALargerFontMakesTheDialogLargerInProportion) {
    // The application font is shared by every test in the program, so the old one is kept and put
    // back at the end.
    const QFont kept = QApplication::font();
    QFont larger = kept;
    larger.setPointSizeF(kept.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    {
        // The inner scope ends the dialog before the old font returns, so it sees only the larger
        // one.
        ExportOptionsDialog dialog(state);
        // The height, 4185 / 10 = 418.5, is rounded up to 419.
        EXPECT_EQ(dialog.size(), QSize(504, 419));  // 5040 x 4185 twips at 10 twips a pixel
        // The design place times 1.5: 272 gives 408 and 216 gives 324, while 57 gives 85.5 and 25
        // gives 37.5, both rounded up.
        EXPECT_EQ(button(dialog, "ok_button")->geometry(), QRect(408, 324, 86, 38));
        for (int n = 1; n <= 5; ++n) {
            const QCheckBox* check_box = box(dialog, n);
            // The font may still be narrowed to fit, so only a range can be asked for: larger than
            // the design size, at most one and a half times it.
            EXPECT_GT(check_box->font().pointSizeF(), 9.75) << n;
            EXPECT_LE(check_box->font().pointSizeF(), 9.75 * 1.5) << n;
            EXPECT_LE(check_box->sizeHint().width(), check_box->width()) << n;
            // The right limit grows along with the rest: 328 x 1.5 = 492.
            EXPECT_LE(check_box->geometry().right(), 492) << n;
        }
        const auto* label = dialog.findChild<QLabel*>(QStringLiteral("prompt_label"));
        EXPECT_GT(label->font().pointSizeF(), 12.0);
        EXPECT_LE(label->geometry().right(), 492);
    }
    // This test uses EXPECT alone, so a failed check still gets here. An ASSERT above would leave
    // the test early, with the larger font in force for the tests that follow.
    QApplication::setFont(kept);
}

TEST_F(ExportOptionsDialogTest, FocusStartsOnTheFirstBoxAndFollowsTheDesignOrder) {
    ExportOptionsDialog dialog(state);
    dialog.show();
    // Without an active window focusWidget() gives null, and the checks below would say nothing
    // about the tab order.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), box(dialog, 1));
    // The last entry is the first box again: the order is a ring of seven stops.
    const QWidget* expected[] = {box(dialog, 2),
                                 box(dialog, 3),
                                 box(dialog, 4),
                                 box(dialog, 5),
                                 button(dialog, "ok_button"),
                                 button(dialog, "cancel_button"),
                                 box(dialog, 1)};
    for (const QWidget* next : expected) {
        // The key goes to whichever control really has the focus, so the loop follows the dialog's
        // own chain and not the expected one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    dialog.close();
}

TEST_F(ExportOptionsDialogTest, OkAndCancelSetTheMask) {
    struct Case {
        const char* name;
        std::vector<int> toggled;  // boxes clicked before the button
        const char* button;
        std::int16_t mask;
    };
    // The lists name boxes to flip, not boxes to tick, and box 5 starts out ticked. So {5} leaves
    // nothing (0), {1, 3, 5} leaves 1 + 4 = 5, and {2, 4} gives 2 + 8 + 16 = 26.
    const Case cases[] = {
        {"Ok as shown: the size-and-content table", {}, "ok_button", 16},
        {"Ok with every box ticked", {1, 2, 3, 4}, "ok_button", 31},
        {"Ok with every box unticked", {5}, "ok_button", 0},
        {"Ok with the first and third", {1, 3, 5}, "ok_button", 5},
        {"Ok with the second and fourth", {2, 4}, "ok_button", 2 | 8 | 16},
        {"Cancel as shown", {}, "cancel_button", -1},
        {"Cancel with every box ticked", {1, 2, 3, 4}, "cancel_button", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // None of the expected masks is 7, so a button that wrote nothing would be noticed.
        state.export_mask = 7;
        ExportOptionsDialog dialog(state);
        dialog.show();
        // Every showing starts with only the last box ticked.
        for (int n = 1; n <= 5; ++n) {
            EXPECT_EQ(box(dialog, n)->isChecked(), n == 5) << n;
        }
        for (int n : c.toggled) {
            QTest::mouseClick(box(dialog, n), Qt::LeftButton);
        }
        EXPECT_EQ(state.export_mask, 7);  // nothing is written before a button is pressed
        QTest::mouseClick(button(dialog, c.button), Qt::LeftButton);
        EXPECT_EQ(state.export_mask, c.mask);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(ExportOptionsDialogTest, CloseBoxKeepsTheLastValue) {
    for (const std::int16_t before : {std::int16_t{-1}, std::int16_t{5}}) {
        SCOPED_TRACE(before);
        // Box 1 is ticked below, so a close that acted as Ok would store 1 + 16 = 17, and one that
        // acted as Cancel would store -1. Between them the two starting values tell both from a
        // mask left alone.
        state.export_mask = before;
        ExportOptionsDialog dialog(state);
        dialog.show();
        QTest::mouseClick(box(dialog, 1), Qt::LeftButton);
        dialog.close();  // what the window's close box does
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(state.export_mask, before);
    }
}

TEST_F(ExportOptionsDialogTest, EnterPressesOkOrTheFocusedButtonAndEscCancels) {
    // Ok is the default button: Enter from a box accepts the boxes as they stand, Enter on a
    // button presses that button.
    struct EnterCase {
        const char* focus;
        Qt::Key key;
        std::int16_t mask;
    };
    // The boxes are flipped before Enter: the first adds 1 to the 16 already ticked, the last
    // takes the 16 away. The buttons leave the ticks alone, so Ok gives 16. Return is the main
    // key, Enter the one on the keypad.
    for (const EnterCase& c : {EnterCase{"only_left_box", Qt::Key_Return, 17},
                               EnterCase{"size_and_content_box", Qt::Key_Enter, 0},
                               EnterCase{"ok_button", Qt::Key_Return, 16},
                               EnterCase{"cancel_button", Qt::Key_Return, -1}}) {
        state.export_mask = 3;
        ExportOptionsDialog dialog(state);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_TRUE(button(dialog, "ok_button")->isDefault());
        EXPECT_FALSE(button(dialog, "cancel_button")->isDefault());
        QWidget* focus = dialog.findChild<QWidget*>(QString::fromLatin1(c.focus));
        ASSERT_NE(focus, nullptr);
        focus->setFocus();
        // Only a box gets the Space. On a button it would press the button and close the dialog
        // before the key under test arrives.
        if (auto* check_box = qobject_cast<QCheckBox*>(focus)) {
            QTest::keyClick(check_box, Qt::Key_Space);  // toggles the focused box first
        }
        // A check box does not use Enter itself, so the key passes on to the dialog, which presses
        // its default button.
        QTest::keyClick(focus, c.key);
        EXPECT_FALSE(dialog.isVisible()) << c.focus;
        EXPECT_EQ(state.export_mask, c.mask) << c.focus;
    }

    // Esc does what Cancel does, wherever the focus is; with a modifier it is no Esc.
    struct Case {
        const char* focus;
        Qt::KeyboardModifiers modifiers;
        bool cancels;
    };
    for (const Case& c :
         {Case{"only_left_box", Qt::NoModifier, true}, Case{"ok_button", Qt::NoModifier, true},
          Case{"cancel_button", Qt::NoModifier, true},
          Case{"only_right_box", Qt::ShiftModifier, false}}) {
        // The mask starts at 3, so the case with Shift can show both that the window stays open
        // and that nothing was stored.
        state.export_mask = 3;
        ExportOptionsDialog again(state);
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
        QWidget* focus = again.findChild<QWidget*>(QString::fromLatin1(c.focus));
        ASSERT_NE(focus, nullptr);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape, c.modifiers);
        EXPECT_EQ(again.isVisible(), !c.cancels) << c.focus;
        EXPECT_EQ(state.export_mask, c.cancels ? -1 : 3) << c.focus;
    }
}

}  // namespace
}  // namespace quorlin
