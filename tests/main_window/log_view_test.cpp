/*
 * Drives a LogView the way its users do, with key, mouse, input-method and accessibility events,
 * and checks what comes out: text, caret, selection, scroll bars and painted pixels. Most tests
 * work on one shown and focused box held by the fixture, while those that need another setup build
 * boxes of their own. Positions are a line and a column counted in UTF-16 units, and offsets count
 * each line break as one character. Table tests empty the box, fill it and place the caret before
 * every case, so their cases do not depend on each other. The painting tests compare the pixels on
 * show with those of a paint or a box made afresh.
 */
#include "main_window/log_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <vector>

#include "support/shown_image.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using Position = LogView::Position;

// A key pressed, with its modifiers.
struct Key {
    Qt::Key key;
    // The default lets a table entry name a key alone, as in {Qt::Key_Home}.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// GoogleTest builds a new fixture for every test, so each one starts with an empty box, already
// shown and focused.
class LogViewTest : public ::testing::Test {
protected:
    LogViewTest() {
        // A short double-click interval: the mouse tests wait it out between clicks that must not
        // make a double or a triple click, and a third click at once still falls well inside it.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(100);
        // The size decides how many lines make a page and which lines are too wide. Tests read the
        // page from the scroll bar instead of assuming a number, because it also depends on the
        // font.
        box_.resize(320, 200);
        box_.show();
        // The key helpers send their events straight to the box, but the caret's blink and the
        // input method depend on real focus, and focus counts only in an active window.
        box_.setFocus();
        QApplication::setActiveWindow(&box_);
    }
    // The interval is a setting of the whole application, so it would outlive this fixture and
    // reach the tests that run next.
    ~LogViewTest() override {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(double_click_interval_);
    }

    // The point of the viewport at which the given column of the given shown line starts.
    QPoint point_of(qsizetype line, qsizetype column) const {
        // Works for left-to-right text only, since it measures the characters before the column
        // from the left edge. The text starts 4 pixels in, and the horizontal bar counts pixels,
        // so its value is subtracted as it is.
        const QFontMetrics metrics = box_.fontMetrics();
        const int x = 4 + metrics.horizontalAdvance(box_.line(line), static_cast<int>(column)) -
                      box_.horizontalScrollBar()->value();
        const int y =
            4 + static_cast<int>(line - box_.verticalScrollBar()->value()) * metrics.lineSpacing() +
            metrics.lineSpacing() / 2;
        return {x, y};
    }

    void press(const std::vector<Key>& keys) {
        for (const Key& key : keys) {
            QTest::keyClick(&box_, key.key, key.modifiers);
        }
    }

    // What the box tells an input method.
    QVariant query(Qt::InputMethodQuery what) const {
        // Goes through QWidget, where the function is public, so the call does not depend on the
        // access LogView gives its override. The call is virtual and still reaches the box.
        return static_cast<const QWidget&>(box_).inputMethodQuery(what);
    }

    // How many pixels of the shown box have the given color.
    int pixels_of(const QColor& color) {
        // grab() paints the viewport anew, so this counts what a whole paint draws, not what
        // earlier partial repaints left on the screen. Pixels must match exactly, so the blended
        // edges of letters do not count.
        const QImage image = box_.viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += image.pixelColor(x, y) == color ? 1 : 0;
            }
        }
        return count;
    }

    // Initialized before the constructor's body runs, so it holds the interval from before the
    // body shortens it.
    const int double_click_interval_ = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    LogView box_;
};

// Each case sets a text and a caret, presses the keys, types, and then compares text and caret. No
// case may leave a selection behind.
TEST_F(LogViewTest, EditingKeys) {
    struct Case {
        const char* what;
        QString start;   // the text, LF between lines
        Position caret;  // where the caret is before the keys
        std::vector<Key> keys;
        QString typed;  // typed after the keys
        QString expected;
        Position after;
    };
    // One character for the user but two UTF-16 units, so "a", the emoji and "b" make four
    // columns. In the case that uses it, Left goes from 4 to 3 and then to 1, never to 2 between
    // the halves, and Delete takes out both units.
    const QString emoji = QStringLiteral("\U0001F600");
    // Two cases are worth tracing. In "abcd\nef" the Shift keys take the caret from {1, 1} through
    // {1, 0} and {0, 0} to {0, 1}, so "bcd\ne" is selected and X leaves "aXf". In the Up and Down
    // case the caret at column 5 is held to column 2 on the short line, yet reaches column 5 again
    // on the last, where "|" is typed.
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
        press(c.keys);
        // Sends nothing when the string is empty, as in the cases that test keys alone.
        QTest::keyClicks(&box_, c.typed);
        EXPECT_EQ(box_.toPlainText(), c.expected);
        EXPECT_EQ(box_.caret().line, c.after.line);
        EXPECT_EQ(box_.caret().column, c.after.column);
        EXPECT_FALSE(box_.has_selection());
    }
}

// Columns count UTF-16 units while the keys step over whole characters, so one key press may
// change the column by more than one.
TEST_F(LogViewTest, KeysMoveOverCharactersAsTheUserSeesThem) {
    struct Case {
        const char* what;
        QString start;
        qsizetype caret;
        std::vector<Key> keys;
        QString expected;
        qsizetype after;
    };
    // Two units: Right from column 0 must land on 2, as column 1 lies between the letter and its
    // mark.
    const QString accented = QStringLiteral("e\u0301");           // e and a combining acute accent
    // Each indicator takes two units, four in all. After "a" the flag spans columns 1 to 5, so
    // Left goes from 5 to 1, Right back to 5, and Backspace removes all four.
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");  // two regional indicators
    // The last two cases pin down that a full stop between letters is a word boundary for the
    // keys: from 0 in "a.b c" Ctrl+Right stops at 1, before the stop, and from 7 in "one.two"
    // Ctrl+Left stops at 4, after it.
    const std::vector<Case> cases = {
        {"Right steps over a letter with its mark",
         accented + QStringLiteral("x"),
         0,
         {{Qt::Key_Right}},
         accented + QStringLiteral("x"),
         2},
        {"Left steps back over it",
         QStringLiteral("x") + accented,
         3,
         {{Qt::Key_Left}},
         QStringLiteral("x") + accented,
         1},
        {"Delete removes the letter with its mark",
         accented + QStringLiteral("x"),
         0,
         {{Qt::Key_Delete}},
         QStringLiteral("x"),
         0},
        {"Backspace removes the letter with its mark",
         QStringLiteral("x") + accented,
         3,
         {{Qt::Key_Backspace}},
         QStringLiteral("x"),
         1},
        {"a flag is one character",
         QStringLiteral("a") + flag + QStringLiteral("b"),
         5,
         {{Qt::Key_Left}, {Qt::Key_Right}, {Qt::Key_Backspace}},
         QStringLiteral("ab"),
         1},
        {"Ctrl+Right stops where Qt ends a word",
         QStringLiteral("a.b c"),
         0,
         {{Qt::Key_Right, Qt::ControlModifier}},
         QStringLiteral("a.b c"),
         1},
        {"Ctrl+Left likewise",
         QStringLiteral("one.two"),
         7,
         {{Qt::Key_Left, Qt::ControlModifier}},
         QStringLiteral("one.two"),
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.clear();
        box_.insert(c.start);
        box_.set_caret(Position{0, c.caret});
        press(c.keys);
        EXPECT_EQ(box_.toPlainText(), c.expected);
        // The parentheses around Position are needed: the preprocessor does not see braces as
        // grouping, so the comma inside would split the macro's arguments.
        EXPECT_EQ(box_.caret(), (Position{0, c.after}));
    }
}

TEST_F(LogViewTest, ADoubleClickSelectsTheWordAroundIt) {
    struct Case {
        QString text;
        qsizetype column;  // where the click lands
        QString selected;
    };
    // An apostrophe inside a word and a decimal point inside a number belong to the word. Column 6
    // of the third text is the point itself, and a click there still selects the whole "3.14".
    const std::vector<Case> cases = {
        {QStringLiteral("don't stop"), 1, QStringLiteral("don't")},
        {QStringLiteral("don't stop"), 4, QStringLiteral("don't")},
        {QStringLiteral("size 3.14 kB"), 6, QStringLiteral("3.14")},
        {QStringLiteral("caf\u00e9 ole"), 2, QStringLiteral("caf\u00e9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        box_.clear();
        box_.insert(c.text);
        // One pixel further right puts the click inside the character, not on the edge it shares
        // with the one before.
        QTest::mouseDClick(box_.viewport(), Qt::LeftButton, Qt::NoModifier,
                           point_of(0, c.column) + QPoint(1, 0));
        EXPECT_EQ(box_.selected_text(), c.selected);
        // Without the wait, the next case's press could count as a third click and select the line
        // instead of a word.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    }
}

TEST_F(LogViewTest, PageKeysMoveByAPageAndKeepTheColumn) {
    QStringList lines;
    // Every line has the same text, so column 3 exists on each and any change of column comes from
    // the page keys.
    for (int i = 0; i < 60; ++i) {
        lines << QStringLiteral("abcdef");
    }
    box_.insert(lines.join(u'\n'));
    box_.set_caret(Position{0, 3});
    // The page is counted in lines, so it can be compared with line numbers directly.
    const int page = box_.verticalScrollBar()->pageStep();
    ASSERT_GT(page, 1);
    QTest::keyClick(&box_, Qt::Key_PageDown);
    EXPECT_EQ(box_.caret(), (Position{page, 3}));
    QTest::keyClick(&box_, Qt::Key_PageDown);
    QTest::keyClick(&box_, Qt::Key_PageUp);
    EXPECT_EQ(box_.caret(), (Position{page, 3}));
    // The caret's line must lie from the first line in sight up to, but not including, one page
    // further. As the caret is on line page, the second check amounts to a first line greater than
    // 0: the box has scrolled.
    EXPECT_LE(box_.verticalScrollBar()->value(), page);
    EXPECT_GT(box_.verticalScrollBar()->value() + page, page);  // the caret's line is in sight
}

TEST_F(LogViewTest, AppendedTextGoesAtTheEndWhereverTheCaretIs) {
    box_.insert(QStringLiteral("typed"));
    box_.set_caret(Position{0, 1});
    // Mixes every kind of break. CR LF, a lone CR and a lone LF each end a line, while U+2028 and
    // U+2029 stay in the line as ordinary characters.
    box_.append(u"+more\r\nnext\rthird\nfourth\u2028fifth\u2029");
    box_.append_line(QStringLiteral("sixth"));
    // With a separator given, every break comes out as that string, which shows where the box
    // split the text. The final "|" is the break that append_line adds.
    EXPECT_EQ(box_.text(u"|"),
              QStringLiteral("typed+more|next|third|fourth\u2028fifth\u2029sixth|"));
    // Without a separator each line gives back the very break it came with, and the one from
    // append_line is CR LF.
    EXPECT_EQ(box_.text(),
              QStringLiteral("typed+more\r\nnext\rthird\nfourth\u2028fifth\u2029sixth\r\n"));
    EXPECT_EQ(box_.caret(), (Position{0, 1}));
    // Four breaks make five lines, the last one empty.
    EXPECT_EQ(box_.line_count(), 5);
}

TEST_F(LogViewTest, EditsKeepEachLineEndWithItsLine) {
    // The break that ended a line moves with the text after the edit.
    box_.insert(QStringLiteral("a\rb\nc"));
    box_.set_caret(Position{0, 1});
    // The line "a" is split at its end: "aX" ends with the inserted CR LF, and the CR that used to
    // end "a" now ends "Y".
    box_.insert(QStringLiteral("X\r\nY"));
    EXPECT_EQ(box_.text(), QStringLiteral("aX\r\nY\rb\nc"));
    box_.set_caret(Position{0, 2});
    // The Return key puts in CR LF, whatever breaks stand around it.
    QTest::keyClick(&box_, Qt::Key_Return);
    EXPECT_EQ(box_.text(), QStringLiteral("aX\r\n\r\nY\rb\nc"));
    // Removing across lines keeps the break of the last line removed from.
    box_.set_selection(Position{0, 1}, Position{3, 1});
    QTest::keyClick(&box_, Qt::Key_Backspace);
    EXPECT_EQ(box_.text(), QStringLiteral("a\nc"));
    box_.set_caret(Position{0, 1});
    QTest::keyClick(&box_, Qt::Key_Delete);
    EXPECT_EQ(box_.text(), QStringLiteral("ac"));
    // A break appended just before the clear must leave no trace: the text afterwards is exactly
    // what is appended next.
    box_.append(u"\r");
    box_.clear();
    box_.append(u"x\ny");
    EXPECT_EQ(box_.text(), QStringLiteral("x\ny"));
}

TEST_F(LogViewTest, ClipboardAndContextCommands) {
    box_.insert(QStringLiteral("first line\nsecond"));
    box_.select_all();
    EXPECT_EQ(box_.selected_text(), QStringLiteral("first line\nsecond"));
    QTest::keyClick(&box_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first line\nsecond"));

    box_.set_caret(Position{0, 0});
    // The second argument keeps the anchor where the last call put it, at {0, 0}, and moves only
    // the caret, so the six characters of "first " are selected.
    box_.set_caret(Position{0, 6}, true);
    QTest::keyClick(&box_, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first "));
    EXPECT_EQ(box_.toPlainText(), QStringLiteral("line\nsecond"));

    // After the cut the caret is on the first line, so it has to be moved for the paste to land at
    // the end of "second".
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

    // Shift keeps the anchor of the click before, at {1, 0}, and moves the caret to {2, 3}.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, point_of(2, 3));
    EXPECT_EQ(box_.selected_text(), QStringLiteral("gamma delta\neps"));

    // A drag selects from the press to the release, here from the "b" of "beta" across the break
    // to the end of "gamma".
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, point_of(0, 6));
    QTest::mouseMove(area, point_of(1, 5));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, point_of(1, 5));
    EXPECT_EQ(box_.selected_text(), QStringLiteral("beta\ngamma"));

    // Column 8 is the "l" of "delta", inside the word, which starts at column 6.
    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, point_of(1, 8));
    EXPECT_EQ(box_.selected_text(), QStringLiteral("delta"));
    // A third click at once selects the line with its break.
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, point_of(1, 8));
    EXPECT_EQ(box_.selected_text(), QStringLiteral("gamma delta\n"));
    // Later, a click only places the caret.
    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, point_of(1, 8));
    // Once the interval is over, the click at the same point no longer continues the double click.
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
    // The bar's value is the number of the first line in sight, so its greatest value puts the
    // last line at the bottom: with 13 lines shown it would be 1001 - 13 = 988.
    EXPECT_EQ(vertical->maximum(), 1001 - shown);
    // Appending does not scroll: the caret is still on the first line, and so is the view.
    EXPECT_EQ(vertical->value(), 0);

    box_.set_caret(box_.end());
    EXPECT_EQ(vertical->value(), vertical->maximum());
    box_.set_caret(Position{10, 0});
    EXPECT_EQ(vertical->value(), 10);

    // A line wider than the box, once shown, widens the horizontal range, and the caret at its
    // end scrolls it into sight.
    EXPECT_EQ(horizontal->maximum(), 0);
    const QString wide(400, u'w');
    // The range and the value are checked right after the insertion, with no events handled
    // between: the box must make room for the caret at once, not at the next paint.
    box_.insert(wide);
    EXPECT_GT(horizontal->maximum(), 0);
    EXPECT_GT(horizontal->value(), 0);
    box_.set_caret(Position{10, 0});
    EXPECT_EQ(horizontal->value(), 0);
    // Lets the box paint the line. From then on the range must reach its full measured width, so
    // that its end can be scrolled to even with the caret back at column 0.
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
    // A count of 0 first shows that nothing else in the box is drawn in this color, so whatever is
    // counted later comes from the selection.
    EXPECT_EQ(pixels_of(highlight), 0);
    box_.select_all();
    EXPECT_GT(pixels_of(highlight), 100);
}

TEST_F(LogViewTest, ARightToLeftLineIsAlignedRightAndItsArrowsGoTheWayTheyPoint) {
    // "\\shalom.txt is identical." with the name in Hebrew letters takes its direction from the
    // first letter; the line after it is left to right.
    const QString hebrew = QStringLiteral("\\\u05e9\u05dc\u05d5\u05dd.txt is identical.");
    box_.insert(hebrew + QStringLiteral("\nabc"));
    const QColor base = box_.palette().color(QPalette::Base);
    const QImage image = box_.viewport()->grab().toImage();
    const int row = box_.fontMetrics().lineSpacing();
    // Counts the pixels of one row, between two x values, that are not background. Rows start 4
    // pixels down and are one line spacing high, which holds as long as the box is not scrolled.
    const auto inked = [&](int line, int from_x, int to_x) {
        int count = 0;
        for (int y = 4 + line * row; y < 4 + (line + 1) * row; ++y) {
            for (int x = from_x; x < to_x; ++x) {
                count += image.pixelColor(x, y) != base ? 1 : 0;
            }
        }
        return count;
    };
    // The width of the picture is also used for click positions below, so picture pixels and
    // widget coordinates must be the same, as they are at a device pixel ratio of 1.
    const int width = image.width();
    EXPECT_EQ(inked(0, 0, 40), 0);
    EXPECT_GT(inked(0, width - 40, width), 10);
    EXPECT_GT(inked(1, 0, 40), 10);
    EXPECT_EQ(inked(1, width - 40, width), 0);

    // The start of the line is at its right end, its end at the left.
    EXPECT_GT(box_.character_rect(Position{0, 0}).x(), width / 2);
    // Two pixels from the edge is beyond the text, where a click takes the nearest end of the
    // line. For this line the right edge means column 0 and the left edge its last column. A y of
    // 8 lies in the first row, which starts at 4.
    QTest::mouseClick(box_.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(width - 2, 8));
    EXPECT_EQ(box_.caret(), (Position{0, 0}));
    QTest::mouseClick(box_.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 8));
    EXPECT_EQ(box_.caret(), (Position{0, hebrew.size()}));
    // Right goes towards the start of the line, Left towards its end.
    QTest::keyClick(&box_, Qt::Key_Right);
    EXPECT_EQ(box_.caret(), (Position{0, hebrew.size() - 1}));
    QTest::keyClick(&box_, Qt::Key_Left);
    EXPECT_EQ(box_.caret(), (Position{0, hebrew.size()}));
}

TEST_F(LogViewTest, EditingKeysWinOverShortcutsButOthersDoNot) {
    QWidget window;
    // The window is the parent and deletes the box. The shortcuts are locals declared after the
    // window, so they are destroyed before it and it does not delete them again.
    LogView* box = new LogView(&window);
    int deletes = 0;
    int alts = 0;
    QShortcut on_delete(QKeySequence(Qt::Key_Delete), &window);
    QObject::connect(&on_delete, &QShortcut::activated, [&] { ++deletes; });
    QShortcut on_alt(QKeySequence(Qt::ALT | Qt::Key_S), &window);
    QObject::connect(&on_alt, &QShortcut::activated, [&] { ++alts; });
    window.show();
    // A shortcut of a window fires only while that window is active, so without this the Alt+S
    // half of the test could not pass.
    QApplication::setActiveWindow(&window);
    box->setFocus();
    box->insert(QStringLiteral("ab"));
    box->set_caret(Position{0, 0});

    // Before a key press Qt asks the focused widget whether it wants the key for itself. The box
    // claims Delete, so "a" goes and the shortcut stays silent. It leaves Alt+S alone, so that
    // shortcut fires and no "s" is typed.
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("b"));
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(alts, 1);
}

TEST_F(LogViewTest, AssistiveTechnologyReadsTheTextCaretAndSelection) {
    box_.insert(QStringLiteral("first\nsecond line"));
    box_.set_caret(Position{1, 3});
    // The interface belongs to Qt's accessibility cache, so the test does not delete it.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&box_);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::EditableText);
    QAccessibleTextInterface* text = access->textInterface();
    ASSERT_NE(text, nullptr);
    // 5 characters, 1 for the break and 11 more make 17. The second line therefore starts at
    // offset 6, and the caret at {1, 3} is at 9.
    EXPECT_EQ(text->characterCount(), 17);
    EXPECT_EQ(text->text(0, 17), QStringLiteral("first\nsecond line"));
    EXPECT_EQ(text->cursorPosition(), 9);
    EXPECT_EQ(text->selectionCount(), 0);

    text->setSelection(0, 2, 8);
    EXPECT_EQ(box_.selected_text(), QStringLiteral("rst\nse"));
    // Start values that no selection has, so an output that is never written fails the checks.
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 8);
    text->setCursorPosition(17);
    EXPECT_EQ(box_.caret(), (Position{1, 11}));
    // Assistive technology works in screen coordinates, hence the mapping. Column 2 of the second
    // line is offset 6 + 2 = 8.
    EXPECT_EQ(text->offsetAtPoint(box_.viewport()->mapToGlobal(point_of(1, 2))), 8);
    EXPECT_TRUE(text->characterRect(6).contains(box_.viewport()->mapToGlobal(point_of(1, 0)) +
                                                QPoint(1, 0)));
}

TEST_F(LogViewTest, AssistiveTechnologySeesAnEditableMultiLineTextAndEditsIt) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&box_);
    ASSERT_NE(access, nullptr);
    const QAccessible::State state = access->state();
    EXPECT_TRUE(state.editable);
    EXPECT_TRUE(state.multiLine);
    EXPECT_FALSE(state.readOnly);
    QAccessibleEditableTextInterface* edit = access->editableTextInterface();
    ASSERT_NE(edit, nullptr);

    box_.insert(QStringLiteral("one\ntwo"));
    // Offset 4 comes after "one" and its break, so the text goes in at the start of the second
    // line.
    edit->insertText(4, QStringLiteral("new "));
    EXPECT_EQ(box_.toPlainText(), QStringLiteral("one\nnew two"));
    edit->replaceText(0, 3, QStringLiteral("1"));
    EXPECT_EQ(box_.toPlainText(), QStringLiteral("1\nnew two"));
    // The end is exclusive: offsets 1 to 5 are the break and "new ", so the two lines join into
    // "1two".
    edit->deleteText(1, 6);
    EXPECT_EQ(box_.toPlainText(), QStringLiteral("1two"));
    EXPECT_EQ(box_.caret(), (Position{0, 1}));
}

// A screen reader reads a line up to the end of the run of attributes that holds its offset: the
// run must cover the line's last character too, and the end of the text.
TEST_F(LogViewTest, TheRunOfAttributesCoversTheWholeText) {
    box_.append_line(QStringLiteral("# of files only right has: 7"));
    box_.append_line(QStringLiteral("Done."));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&box_)->textInterface();
    const int count = text->characterCount();
    // 28 characters, a break, 5 characters and a break. Offset 27 is the last character of the
    // first line, and 35 lies just past the text.
    ASSERT_EQ(count, 35);
    box_.set_caret(Position{1, 2});
    struct Case {
        int offset;
        int start;
        int end;
    };
    // The end of the text, -1 and -2 are all accepted and give the whole run. 36 and -3 are out of
    // range and give -1 for both ends.
    for (const Case& c :
         {Case{0, 0, count}, Case{27, 0, count}, Case{count - 1, 0, count}, Case{count, 0, count},
          Case{-1, 0, count}, Case{-2, 0, count}, Case{count + 1, -1, -1}, Case{-3, -1, -1}}) {
        // Differs from every expected value, the -1 of a bad offset included, so an output left
        // unwritten is noticed.
        int start = -5;
        int end = -5;
        text->attributes(c.offset, &start, &end);
        EXPECT_EQ(start, c.start) << c.offset;
        EXPECT_EQ(end, c.end) << c.offset;
    }
}

// What an input method sends while the user composes, and when the composition is committed.
void compose(QWidget* box, const QString& preedit, int cursor) {
    // The Cursor attribute places the caret inside the composition, counted from its start. Its
    // length of 1 asks for the caret to be shown, as a length of 0 would hide it.
    QInputMethodEvent event(preedit,
                            {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, cursor, 1)});
    QApplication::sendEvent(box, &event);
}

void commit(QWidget* box, const QString& text, int replace_from = 0, int replace_length = 0) {
    QInputMethodEvent event;
    // replace_from is relative to the caret and may be negative. With the defaults nothing is
    // replaced and the text goes in at the caret. The event carries no composition of its own, so
    // it also ends the one in progress.
    event.setCommitString(text, replace_from, replace_length);
    QApplication::sendEvent(box, &event);
}

TEST_F(LogViewTest, TheCompositionIsDrawnAtTheCaretUntilItIsCommitted) {
    box_.insert(QStringLiteral("ab"));
    const QColor base = box_.palette().color(QPalette::Base);
    // Starts a little to the right of the text, because the caret stands right at its end and must
    // not count as ink of the composition.
    const int past_text = 4 + box_.fontMetrics().horizontalAdvance(QStringLiteral("ab")) + 3;
    const auto inked_past_text = [&] {
        const QImage image = box_.viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < 4 + box_.fontMetrics().lineSpacing(); ++y) {
            for (int x = past_text; x < image.width(); ++x) {
                count += image.pixelColor(x, y) != base ? 1 : 0;
            }
        }
        return count;
    };
    ASSERT_EQ(inked_past_text(), 0);
    const int caret_x = query(Qt::ImCursorRectangle).toRect().x();

    compose(&box_, QStringLiteral("\u306b\u307b\u3093"), 3);
    EXPECT_GT(inked_past_text(), 20);
    EXPECT_EQ(box_.toPlainText(), QStringLiteral("ab"));  // not yet part of the text
    // The input method's window goes by the caret, past the composition.
    EXPECT_GT(query(Qt::ImCursorRectangle).toRect().x(), caret_x + 10);

    // The committed text takes the place of the three composed characters: two are added, so the
    // caret goes from 2 to 4.
    commit(&box_, QStringLiteral("\u65e5\u672c"));
    EXPECT_EQ(box_.toPlainText(), QStringLiteral("ab\u65e5\u672c"));
    EXPECT_EQ(box_.caret(), (Position{0, 4}));

    // A commit may replace text before the caret, as an input method that corrects does.
    commit(&box_, QStringLiteral("X"), -3, 2);
    EXPECT_EQ(box_.toPlainText(), QStringLiteral("aX\u672c"));
    EXPECT_EQ(box_.caret(), (Position{0, 2}));
}

TEST_F(LogViewTest, TheInputMethodIsToldWhereTheCaretIs) {
    box_.insert(QStringLiteral("first\nsecond line"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box_));
    // The application's input method follows the focus object alone, so without focus neither the
    // signal nor the rectangle below would come from this box.
    ASSERT_EQ(QGuiApplication::focusObject(), &box_);
    int moves = 0;
    QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged, &box_,
                     [&moves] { ++moves; });
    // Puts the caret in a known place first, so that the next call is a real move and the count
    // taken between the two leaves out earlier signals.
    box_.set_caret(Position{0, 2});
    const int before = moves;
    box_.set_caret(Position{1, 3});
    EXPECT_GT(moves, before);
    // The input method gives the rectangle in window coordinates. The box is a window itself, so
    // the two can be compared without mapping.
    EXPECT_EQ(QGuiApplication::inputMethod()->cursorRectangle().toRect(),
              query(Qt::ImCursorRectangle).toRect());

    // The surrounding text is the caret's line alone, and the cursor position counts within it.
    // The absolute position counts from the start of the whole text: 6 + 3 = 9.
    EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QStringLiteral("second line"));
    EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_EQ(query(Qt::ImAbsolutePosition).toInt(), 9);
    EXPECT_EQ(query(Qt::ImTextBeforeCursor).toString(), QStringLiteral("sec"));
    EXPECT_EQ(query(Qt::ImTextAfterCursor).toString(), QStringLiteral("ond line"));
    EXPECT_TRUE(query(Qt::ImHints).toInt() & Qt::ImhMultiLine);
}

// A box whose assistive technology is on, keeping every text event the box sends it.
class ListenedLogView : public LogView {
public:
    struct Text {
        QAccessible::Event type;
        int position;
        QString text;
        // The defaulted comparison lets a test check a whole list of events, order included, in
        // one step.
        friend bool operator==(const Text&, const Text&) = default;
    };
    // Mutable because announce() is const and still has to record.
    mutable std::vector<Text> texts;
    mutable std::vector<int> cursor_moves;

protected:
    // Makes the box prepare its events even when no assistive technology runs on the machine.
    bool accessibility_active() const override { return true; }
    // Keeps the event instead of passing it on. The type tells which event class it is, which is
    // what makes the casts valid, and types other than these three are dropped.
    void announce(QAccessibleEvent* event) const override {
        if (event->type() == QAccessible::TextInserted) {
            auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            texts.push_back({event->type(), inserted->changePosition(), inserted->textInserted()});
        } else if (event->type() == QAccessible::TextRemoved) {
            auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            texts.push_back({event->type(), removed->changePosition(), removed->textRemoved()});
        } else if (event->type() == QAccessible::TextCaretMoved) {
            cursor_moves.push_back(
                static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
        }
    }
};

// Appends between two looks at the box are told as one insertion, before whatever comes next.
TEST(LogViewAccessibility, AppendedTextIsAnnouncedAsOneInsertionAtTheNextLook) {
    ListenedLogView box;
    box.insert(QStringLiteral("typed"));
    // Drops the insertion of "typed", so the list starts with the appended text.
    box.texts.clear();
    box.append_line(QStringLiteral(" one"));
    box.append_line(QStringLiteral("two"));
    box.append(u"three\r\nfour");
    EXPECT_TRUE(box.texts.empty());
    // The first look after the appends: their insertion is announced here, before the selection
    // changes, and so ahead of the removal that cut() brings.
    box.set_selection(Position{0, 0}, Position{0, 2});
    box.cursor_moves.clear();
    box.cut();
    box.append_line(QStringLiteral("five"));
    box.sync();
    box.append_line(QStringLiteral("six"));
    box.clear();
    using E = QAccessible::Event;
    // "typed" puts the first insertion at 5, and its 19 characters make 24, with CR LF told as one
    // LF. Cutting "ty" leaves 22, where "five\n" goes, and its 5 characters put "six\n" at 27. The
    // clear first tells of "six\n", still waiting, and then removes all 31.
    const std::vector<ListenedLogView::Text> expected = {
        {E::TextInserted, 5, QStringLiteral(" one\ntwo\nthree\nfour")},
        {E::TextRemoved, 0, QStringLiteral("ty")},
        {E::TextInserted, 22, QStringLiteral("five\n")},
        {E::TextInserted, 27, QStringLiteral("six\n")},
        {E::TextRemoved, 0, QStringLiteral("ped one\ntwo\nthree\nfourfive\nsix\n")},
    };
    EXPECT_EQ(box.texts, expected);
    // The first caret move after the list was emptied comes from the cut, which leaves the caret
    // where the removed text began.
    EXPECT_EQ(box.cursor_moves.front(), 0);
}

TEST_F(LogViewTest, OffsetsStayRightThroughAppendsAndEditsOfALongLog) {
    // Offsets are kept, not counted: check them against the text itself after each kind of
    // change, at both ends and in the middle.
    for (int i = 0; i < 3000; ++i) {
        box_.append_line(QStringLiteral("line %1").arg(i));
    }
    // Compares the kept offsets with ones worked out from the plain text. A failed ASSERT leaves
    // only this lambda, so the later steps of the test still run.
    const auto check = [this](const char* what) {
        SCOPED_TRACE(what);
        const QString plain = box_.toPlainText();
        ASSERT_EQ(box_.character_count(), plain.size());
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(&box_)->textInterface();
        // The first two lines, the middle one and the last two, so the text must always have at
        // least two lines.
        for (const qsizetype line : {qsizetype{0}, qsizetype{1}, box_.line_count() / 2,
                                     box_.line_count() - 2, box_.line_count() - 1}) {
            const qsizetype start =
                plain.split(u'\n').mid(0, line).join(u'\n').size() + (line > 0 ? 1 : 0);
            EXPECT_EQ(box_.offset_of(Position{line, 0}), start) << line;
            EXPECT_EQ(box_.position_of(start), (Position{line, 0})) << line;
            EXPECT_EQ(box_.position_of(start + box_.line(line).size()),
                      (Position{line, box_.line(line).size()}))
                << line;
            // Twelve characters may run over a break into the next line, or past the end of the
            // text, where both sides must stop at the same place.
            EXPECT_EQ(text->text(static_cast<int>(start), static_cast<int>(start) + 12),
                      plain.mid(start, 12))
                << line;
        }
        // An offset past the end is held to the end of the text.
        EXPECT_EQ(box_.position_of(plain.size() + 5), box_.end());
    };
    check("appended");
    box_.set_caret(Position{1500, 2});
    box_.insert(QStringLiteral("typed"));
    check("typed in the middle");
    box_.insert(QStringLiteral("two\nnew lines\n"));
    check("lines put in the middle");
    // Takes out ten breaks at once, so every line after them gets both a new number and a new
    // offset.
    box_.set_selection(Position{10, 1}, Position{20, 3});
    QTest::keyClick(&box_, Qt::Key_Delete);
    check("lines removed in the middle");
    // Reaches back two lines from the last, so the end of the kept offsets has to shrink, and the
    // next step then grows it again.
    box_.set_selection(Position{box_.line_count() - 3, 1}, box_.end());
    QTest::keyClick(&box_, Qt::Key_Delete);
    check("lines removed at the end");
    box_.set_caret(box_.end());
    box_.insert(QStringLiteral("a\nb\nc"));
    check("lines put at the end");
}

// A box that keeps lines laid out must show what a box laying everything out afresh shows, after
// every kind of change that a kept line could miss.
TEST_F(LogViewTest, ShownLinesAreWhatAFreshBoxDraws) {
    struct Case {
        const char* what;
        QString start;
        std::function<void(LogView&)> change;
    };
    const QString three = QStringLiteral("alpha one\r\nbeta two\r\ngamma three");
    QString many;
    for (int i = 0; i < 40; ++i) {
        // The single arg() fills both places, so the line for 3 names folder 3 and file 3.
        many += QStringLiteral("\\folder %1\\file %1.txt has the same size.\r\n").arg(i);
    }
    // The changes differ in what they leave as it was: an equal length with another letter, the
    // same lines under new numbers, the same text in a new font, width or selection. A kept line
    // recognized by too little would be drawn out of date in one of them.
    const Case cases[] = {
        {"a character typed into a line", three,
         [](LogView& box) {
             box.set_caret({1, 2});
             box.insert(u"X");
         }},
        {"a character replaced by another", three,
         [](LogView& box) {
             box.set_selection({1, 0}, {1, 1});
             box.insert(u"Z");
         }},
        {"a line taken out above the others", three,
         [](LogView& box) {
             box.set_selection({0, 0}, {1, 0});
             box.insert(u"");
         }},
        {"a line put in above the others", three,
         [](LogView& box) {
             box.set_caret({0, 0});
             box.insert(u"new first\r\n");
         }},
        {"the box cleared and filled again", three,
         [](LogView& box) {
             box.clear();
             box.append(u"beta two\r\nalpha one");
         }},
        {"a bigger font", three,
         [](LogView& box) {
             QFont bigger = box.font();
             bigger.setPointSize(bigger.pointSize() + 3);
             box.setFont(bigger);
         }},
        {"a right-to-left line in a wider box",
         QStringLiteral("left\r\n\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd\r\nend"),
         [](LogView& box) { box.resize(box.width() + 90, box.height()); }},
        {"a selection over lines", three,
         [](LogView& box) {
             box.set_selection({0, 3}, {2, 4});
         }},
        {"scrolled by a line", many,
         [](LogView& box) {
             box.verticalScrollBar()->setValue(box.verticalScrollBar()->value() - 1);
         }},
        {"scrolled sideways", many, [](LogView& box) { box.horizontalScrollBar()->setValue(17); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither box takes the focus, so that neither draws a caret.
        LogView box;
        box.setFocusPolicy(Qt::NoFocus);
        box.resize(260, 160);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.append(c.start);
        QApplication::processEvents();  // the lines are painted, and kept laid out
        c.change(box);
        QApplication::processEvents();

        // Gets the final text, breaks included, along with the size, font and selection, and never
        // sees the state before the change, so it can hold no line laid out for it.
        LogView fresh;
        fresh.setFocusPolicy(Qt::NoFocus);
        fresh.resize(box.size());
        fresh.setFont(box.font());
        fresh.append(box.text());
        fresh.set_selection(box.anchor(), box.caret());
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        QApplication::processEvents();  // the widths of the lines in sight are measured
        // Set only after the events, because a bar cuts a value down to its range, and the range
        // is not known until the widths are measured.
        fresh.horizontalScrollBar()->setValue(box.horizontalScrollBar()->value());
        fresh.verticalScrollBar()->setValue(box.verticalScrollBar()->value());
        QApplication::processEvents();
        // If the two boxes showed different parts of the text, the pictures would differ for a
        // reason that has nothing to do with kept lines.
        ASSERT_EQ(fresh.horizontalScrollBar()->value(), box.horizontalScrollBar()->value());
        ASSERT_EQ(fresh.verticalScrollBar()->value(), box.verticalScrollBar()->value());
        EXPECT_EQ(testing::shown_image(*box.viewport()), testing::fresh_image(*fresh.viewport()));
    }
}

// The bars repaint only when what they show changes and are laid out again only when one comes or
// goes; at every step they show what a fresh paint draws, and each is there exactly when needed.
TEST_F(LogViewTest, TheScrollBarsShowTheLogAsItGrows) {
    LogView box;
    box.setFocusPolicy(Qt::NoFocus);
    box.resize(240, 150);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // The text is a pattern whose %1 takes the line's number. Every line ends with a break, so an
    // empty line always follows the last one.
    const auto lines = [](int count, const QString& text) {
        QString all;
        for (int i = 0; i < count; ++i) {
            all += text.arg(i) + QStringLiteral("\r\n");
        }
        return all;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool vertical;    // whether the vertical bar is needed after it
        bool horizontal;  // and the horizontal one
    };
    // The steps build on each other and the box is emptied only by the last. That is why the
    // horizontal bar must stay after scrolling to the top, where the wide line is out of sight but
    // still in the log.
    const Step steps[] = {
        {"three short lines", [&] { box.append(lines(3, QStringLiteral("line %1"))); }, false,
         false},
        {"lines past the bottom", [&] { box.append(lines(30, QStringLiteral("line %1"))); }, true,
         false},
        {"many more lines, the caret at the end",
         [&] {
             // No events are handled between the batches, so the bars change range and value
             // twenty times before they get to repaint.
             for (int batch = 0; batch < 20; ++batch) {
                 box.append(lines(50, QStringLiteral("more %1")));
                 box.set_caret(box.end());
             }
         },
         true, false},
        {"a line wider than the box",
         [&] {
             box.append(
                 QStringLiteral("a line far wider than the box is, with more words after it"));
             box.set_caret(box.end());
         },
         true, true},
        {"scrolled to the top", [&] { box.verticalScrollBar()->setValue(0); }, true, true},
        {"scrolled to the right",
         [&] { box.horizontalScrollBar()->setValue(box.horizontalScrollBar()->maximum()); }, true,
         true},
        {"cleared", [&] { box.clear(); }, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The bars come and go through a queued layout, which resizes the view, which measures
        // its lines again: a few rounds of events see all of it done.
        for (int round = 0; round < 5; ++round) {
            QApplication::processEvents();
        }
        EXPECT_EQ(box.verticalScrollBar()->isVisible(), step.vertical);
        EXPECT_EQ(box.horizontalScrollBar()->isVisible(), step.horizontal);
        for (QScrollBar* bar : {box.verticalScrollBar(), box.horizontalScrollBar()}) {
            // A hidden bar shows nothing, so there is no picture to compare.
            if (bar->isVisible()) {
                EXPECT_EQ(testing::shown_image(*bar), testing::fresh_image(*bar));
            }
        }
    }
}

// The caret's blink repaints only around the caret; what shows is still the whole box painted
// with the caret on, then off.
TEST_F(LogViewTest, TheCaretBlinksAsAWholePaintDrawsIt) {
    // A quick blink, and the usual one back whatever the outcome.
    QStyleHints* hints = QGuiApplication::styleHints();
    // The old flash time is captured as the guard is made, so this must come before the new time
    // is set. The guard also runs when a failed ASSERT leaves the test early.
    const auto usual_blink = qScopeGuard(
        [hints, flash = hints->cursorFlashTime()] { hints->setCursorFlashTime(flash); });
    // The flash time covers the caret being shown and hidden once, so each of the two lasts about
    // 30 ms.
    hints->setCursorFlashTime(60);
    box_.append(u"a line\r\nthe caret's line \u0645\u0631\u062d\u0628\u0627 here\r\nthe last");
    // Column 9 is in the left-to-right part of a line that also holds a right-to-left word, so
    // repainting a strip around the caret has to agree with the layout of the whole mixed line.
    box_.set_caret({1, 9});
    // A box without focus draws no caret, and the wait below would then see no change.
    ASSERT_TRUE(box_.hasFocus());
    // The picture must change on every round, so three rounds compare the box both with the caret
    // shown and with it hidden.
    for (int blink = 0; blink < 3; ++blink) {
        const QImage before = testing::shown_image(*box_.viewport());
        ASSERT_TRUE(
            testing::wait_until([&] { return testing::shown_image(*box_.viewport()) != before; }));
        EXPECT_EQ(testing::shown_image(*box_.viewport()), testing::fresh_image(*box_.viewport()));
    }
}

}  // namespace
}  // namespace quorlin
