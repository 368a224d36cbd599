#include "main_window/log_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using Position = LogView::Position;

class LogViewTest : public ::testing::Test {
protected:
    LogViewTest() {
        box_.resize(320, 200);
        box_.show();
        box_.setFocus();
        QApplication::setActiveWindow(&box_);
    }

    // The point of the viewport at which the given column of the given shown line starts.
    QPoint point_of(qsizetype line, qsizetype column) const {
        const QFontMetrics metrics = box_.fontMetrics();
        const int x = 4 + metrics.horizontalAdvance(box_.line(line), static_cast<int>(column)) -
                      box_.horizontalScrollBar()->value();
        const int y =
            4 + static_cast<int>(line - box_.verticalScrollBar()->value()) * metrics.lineSpacing() +
            metrics.lineSpacing() / 2;
        return {x, y};
    }

    // How many pixels of the shown box have the given color.
    int pixels_of(const QColor& color) {
        const QImage image = box_.viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += image.pixelColor(x, y) == color ? 1 : 0;
            }
        }
        return count;
    }

    LogView box_;
};

TEST_F(LogViewTest, EditingKeys) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case {
        const char* what;
        QString start;   // the text, LF between lines
        Position caret;  // where the caret is before the keys
        std::vector<Key> keys;
        QString typed;  // typed after the keys
        QString expected;
        Position after;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    const std::vector<Case> cases = {
        {"typing and Enter", {}, {0, 0}, {}, QStringLiteral("ab"), QStringLiteral("ab"), {0, 2}},
        {"Enter splits the line",
         QStringLiteral("abcd"),
         {0, 2},
         {{Qt::Key_Return}},
         QStringLiteral("x"),
         QStringLiteral("ab\nxcd"),
         {1, 1}},
        {"Shift+Enter is a line break too",
         QStringLiteral("ab"),
         {0, 1},
         {{Qt::Key_Return, Qt::ShiftModifier}},
         {},
         QStringLiteral("a\nb"),
         {1, 0}},
        {"Backspace at a line start joins the lines",
         QStringLiteral("ab\ncd"),
         {1, 0},
         {{Qt::Key_Backspace}},
         {},
         QStringLiteral("abcd"),
         {0, 2}},
        {"Delete at a line end joins the lines",
         QStringLiteral("ab\ncd"),
         {0, 2},
         {{Qt::Key_Delete}},
         {},
         QStringLiteral("abcd"),
         {0, 2}},
        {"Backspace at the very start does nothing",
         QStringLiteral("ab"),
         {0, 0},
         {{Qt::Key_Backspace}},
         {},
         QStringLiteral("ab"),
         {0, 0}},
        {"a selection made with Shift is replaced by what is typed",
         QStringLiteral("abcd\nef"),
         {1, 1},
         {{Qt::Key_Left, Qt::ShiftModifier},
          {Qt::Key_Up, Qt::ShiftModifier},
          {Qt::Key_Right, Qt::ShiftModifier}},
         QStringLiteral("X"),
         QStringLiteral("aXf"),
         {0, 2}},
        {"Home, End and the ends of the text",
         QStringLiteral("ab\ncd\nef"),
         {1, 1},
         {{Qt::Key_Home}, {Qt::Key_Delete}, {Qt::Key_End}, {Qt::Key_Home, Qt::ControlModifier}},
         QStringLiteral("<"),
         QStringLiteral("<ab\nd\nef"),
         {0, 1}},
        {"Ctrl+End goes to the end",
         QStringLiteral("ab\ncd"),
         {0, 0},
         {{Qt::Key_End, Qt::ControlModifier}},
         QStringLiteral(">"),
         QStringLiteral("ab\ncd>"),
         {1, 3}},
        {"Up and Down keep their column across a shorter line",
         QStringLiteral("abcdef\nab\nabcdef"),
         {0, 5},
         {{Qt::Key_Down}, {Qt::Key_Down}},
         QStringLiteral("|"),
         QStringLiteral("abcdef\nab\nabcde|f"),
         {2, 6}},
        {"a character outside the BMP moves and goes as one",
         QStringLiteral("a") + emoji + QStringLiteral("b"),
         {0, 4},
         {{Qt::Key_Left}, {Qt::Key_Left}, {Qt::Key_Delete}},
         {},
         QStringLiteral("ab"),
         {0, 1}},
        {"Ctrl+Backspace removes a word",
         QStringLiteral("one two"),
         {0, 7},
         {{Qt::Key_Backspace, Qt::ControlModifier}},
         {},
         QStringLiteral("one "),
         {0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.clear();
        box_.insert(c.start);
        box_.set_caret(c.caret);
        for (const Key& key : c.keys) {
            QTest::keyClick(&box_, key.key, key.modifiers);
        }
        QTest::keyClicks(&box_, c.typed);
        EXPECT_EQ(box_.toPlainText(), c.expected);
        EXPECT_EQ(box_.caret().line, c.after.line);
        EXPECT_EQ(box_.caret().column, c.after.column);
        EXPECT_FALSE(box_.has_selection());
    }
}

TEST_F(LogViewTest, PageKeysMoveByAPageAndKeepTheColumn) {
    QStringList lines;
    for (int i = 0; i < 60; ++i) {
        lines << QStringLiteral("abcdef");
    }
    box_.insert(lines.join(u'\n'));
    box_.set_caret(Position{0, 3});
    const int page = box_.verticalScrollBar()->pageStep();
    ASSERT_GT(page, 1);
    QTest::keyClick(&box_, Qt::Key_PageDown);
    EXPECT_EQ(box_.caret(), (Position{page, 3}));
    QTest::keyClick(&box_, Qt::Key_PageDown);
    QTest::keyClick(&box_, Qt::Key_PageUp);
    EXPECT_EQ(box_.caret(), (Position{page, 3}));
    EXPECT_LE(box_.verticalScrollBar()->value(), page);
    EXPECT_GT(box_.verticalScrollBar()->value() + page, page);  // the caret's line is in sight
}

TEST_F(LogViewTest, AppendedTextGoesAtTheEndWhereverTheCaretIs) {
    box_.insert(QStringLiteral("typed"));
    box_.set_caret(Position{0, 1});
    box_.append(u"+more\r\nnext\rthird\nfourth\u2028fifth\u2029");
    box_.append_line(QStringLiteral("sixth"));
    EXPECT_EQ(box_.text(u"|"), QStringLiteral("typed+more|next|third|fourth|fifth|sixth|"));
    EXPECT_EQ(box_.caret(), (Position{0, 1}));
    EXPECT_EQ(box_.line_count(), 7);
}

TEST_F(LogViewTest, ClipboardAndContextCommands) {
    box_.insert(QStringLiteral("first line\nsecond"));
    box_.select_all();
    EXPECT_EQ(box_.selected_text(), QStringLiteral("first line\nsecond"));
    QTest::keyClick(&box_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first line\nsecond"));

    box_.set_caret(Position{0, 0});
    box_.set_caret(Position{0, 6}, true);
    QTest::keyClick(&box_, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first "));
    EXPECT_EQ(box_.toPlainText(), QStringLiteral("line\nsecond"));

    box_.set_caret(box_.end());
    QTest::keyClick(&box_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box_.toPlainText(), QStringLiteral("line\nsecondfirst "));
}

TEST_F(LogViewTest, TheMouseSetsTheCaretAndSelects) {
    box_.insert(QStringLiteral("alpha beta\ngamma delta\nepsilon"));
    QWidget* area = box_.viewport();

    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, point_of(1, 0));
    EXPECT_EQ(box_.caret(), (Position{1, 0}));
    EXPECT_FALSE(box_.has_selection());

    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, point_of(2, 3));
    EXPECT_EQ(box_.selected_text(), QStringLiteral("gamma delta\neps"));

    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, point_of(0, 6));
    QTest::mouseMove(area, point_of(1, 5));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, point_of(1, 5));
    EXPECT_EQ(box_.selected_text(), QStringLiteral("beta\ngamma"));

    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, point_of(1, 8));
    EXPECT_EQ(box_.selected_text(), QStringLiteral("delta"));
    // A third click at once selects the line with its break.
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, point_of(1, 8));
    EXPECT_EQ(box_.selected_text(), QStringLiteral("gamma delta\n"));
    // Later, a click only places the caret.
    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, point_of(1, 8));
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, point_of(1, 8));
    EXPECT_FALSE(box_.has_selection());
}

TEST_F(LogViewTest, ScrollBarsFollowTheTextAndTheCaret) {
    QScrollBar* vertical = box_.verticalScrollBar();
    QScrollBar* horizontal = box_.horizontalScrollBar();
    for (int i = 0; i < 1000; ++i) {
        box_.append_line(QStringLiteral("line %1").arg(i));
    }
    box_.sync();
    const int shown = vertical->pageStep();
    ASSERT_GT(shown, 1);
    EXPECT_EQ(vertical->maximum(), 1001 - shown);
    EXPECT_EQ(vertical->value(), 0);

    box_.set_caret(box_.end());
    EXPECT_EQ(vertical->value(), vertical->maximum());
    box_.set_caret(Position{10, 0});
    EXPECT_EQ(vertical->value(), 10);

    // A line wider than the box, once shown, widens the horizontal range, and the caret at its
    // end scrolls it into sight.
    EXPECT_EQ(horizontal->maximum(), 0);
    const QString wide(400, u'w');
    box_.insert(wide);
    EXPECT_GT(horizontal->maximum(), 0);
    EXPECT_GT(horizontal->value(), 0);
    box_.set_caret(Position{10, 0});
    EXPECT_EQ(horizontal->value(), 0);
    QApplication::processEvents();
    EXPECT_GE(horizontal->maximum(),
              box_.fontMetrics().horizontalAdvance(wide) - box_.viewport()->width());

    box_.clear();
    EXPECT_EQ(vertical->maximum(), 0);
    EXPECT_EQ(horizontal->maximum(), 0);
}

TEST_F(LogViewTest, TheSelectionIsPaintedInTheHighlightColor) {
    box_.insert(QStringLiteral("some text to select"));
    const QColor highlight = box_.palette().color(QPalette::Highlight);
    EXPECT_EQ(pixels_of(highlight), 0);
    box_.select_all();
    EXPECT_GT(pixels_of(highlight), 100);
}

TEST_F(LogViewTest, RightToLeftNamesAreDrawnFromTheLeftAndTheCaretFollowsThem) {
    // "\\shalom.txt is identical." with the name in Hebrew letters.
    box_.insert(QStringLiteral("\\\u05e9\u05dc\u05d5\u05dd.txt is identical."));
    const QColor base = box_.palette().color(QPalette::Base);
    const QImage image = box_.viewport()->grab().toImage();
    int inked = 0;
    for (int y = 0; y < box_.fontMetrics().lineSpacing() + 4; ++y) {
        for (int x = 0; x < 60; ++x) {
            inked += image.pixelColor(x, y) != base ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 10);
    // Clicked at the far left the caret goes before the backslash, and past the far right after
    // the full stop.
    QTest::mouseClick(box_.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 8));
    EXPECT_EQ(box_.caret(), (Position{0, 0}));
    const int right = 4 + box_.fontMetrics().horizontalAdvance(box_.line(0)) + 3;
    QTest::mouseClick(box_.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(right, 8));
    EXPECT_EQ(box_.caret(), (Position{0, box_.line(0).size()}));
}

TEST_F(LogViewTest, EditingKeysWinOverShortcutsButOthersDoNot) {
    QWidget window;
    LogView* box = new LogView(&window);
    int deletes = 0;
    int alts = 0;
    QShortcut on_delete(QKeySequence(Qt::Key_Delete), &window);
    QObject::connect(&on_delete, &QShortcut::activated, [&] { ++deletes; });
    QShortcut on_alt(QKeySequence(Qt::ALT | Qt::Key_S), &window);
    QObject::connect(&on_alt, &QShortcut::activated, [&] { ++alts; });
    window.show();
    QApplication::setActiveWindow(&window);
    box->setFocus();
    box->insert(QStringLiteral("ab"));
    box->set_caret(Position{0, 0});

    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("b"));
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(alts, 1);
}

TEST_F(LogViewTest, AssistiveTechnologyReadsTheTextCaretAndSelection) {
    box_.insert(QStringLiteral("first\nsecond line"));
    box_.set_caret(Position{1, 3});
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&box_);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::EditableText);
    QAccessibleTextInterface* text = access->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 17);
    EXPECT_EQ(text->text(0, 17), QStringLiteral("first\nsecond line"));
    EXPECT_EQ(text->cursorPosition(), 9);
    EXPECT_EQ(text->selectionCount(), 0);

    text->setSelection(0, 2, 8);
    EXPECT_EQ(box_.selected_text(), QStringLiteral("rst\nse"));
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 8);
    text->setCursorPosition(17);
    EXPECT_EQ(box_.caret(), (Position{1, 11}));
    EXPECT_EQ(text->offsetAtPoint(box_.viewport()->mapToGlobal(point_of(1, 2))), 8);
    EXPECT_TRUE(text->characterRect(6).contains(box_.viewport()->mapToGlobal(point_of(1, 0)) +
                                                QPoint(1, 0)));
}

}  // namespace
}  // namespace quorlin
