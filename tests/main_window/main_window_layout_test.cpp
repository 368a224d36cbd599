/*
 * Checks the window's layout arithmetic twice, first on a bare MainWindowLayout in twips and then
 * on the shown form in pixels. One table of rectangles for the start-up size feeds both halves.
 * The model tests hand apply() a client size and read rectangles back. A layout object remembers
 * the sizes it last accepted, so the order of apply() calls on one object is part of what is
 * tested. The form tests must show the window first, and then compare widget geometry at 15 twips
 * to the pixel.
 */
#include "main_window/main_window_layout.h"

#include "form1_fixture.h"
#include "main_window/separator_line.h"

#include <QComboBox>

#include <map>
#include <vector>

namespace quorlin {
namespace {

// The name has two uses: it labels a failure, and the form tests look the widget up by it, so it
// must match the name the form gives the widget.
struct Row {
    Control control;
    const char* name;
    // In twips, with left and top counted from the control's parent. That is why tbp2, which sits
    // in the frame fp, has top 240 while cbb2 beside it has 360: fp itself starts at 120.
    TwipsRect expected;
};

// The arrangement at the start-up size, 8850 x 6735, with combo boxes 315 high.
const std::vector<Row> kWorkedExample = {
    {Control::fp, "fp", {120, 120, 8610, 720}},
    {Control::tbp1, "tbp1", {120, 240, 3630, 315}},
    {Control::cbb1, "cbb1", {3990, 360, 375, 375}},
    {Control::tbp2, "tbp2", {4365, 240, 3630, 315}},
    {Control::cbb2, "cbb2", {8235, 360, 375, 375}},
    {Control::cbst, "cbst", {1320, 960, 855, 375}},
    {Control::cbsto, "cbsto", {2295, 960, 855, 375}},
    {Control::cbp, "cbp", {3270, 960, 855, 375}},
    {Control::cbc, "cbc", {4245, 960, 1095, 375}},
    {Control::cbr, "cbr", {5460, 960, 1095, 375}},
    {Control::cxi, "cxi", {6675, 960, 855, 375}},
    {Control::fst, "fst", {120, 1455, 8610, 615}},
    {Control::fl, "fl", {120, 2190, 8610, 3615}},
    {Control::tbl, "tbl", {240, 2430, 8370, 3255}},
    {Control::coa, "coa", {120, 5925, 7635, 315}},
    {Control::cbs, "cbs", {7875, 5925, 855, 375}},
    {Control::pb, "pb", {120, 6360, 8610, 255}},
};

// Failures are reported at these lines whichever row was being checked, so the name is streamed
// into each message to tell the rows apart.
void expect_rect(const TwipsRect& actual, const TwipsRect& expected, const char* name) {
    EXPECT_DOUBLE_EQ(actual.left, expected.left) << name;
    EXPECT_DOUBLE_EQ(actual.top, expected.top) << name;
    EXPECT_DOUBLE_EQ(actual.width, expected.width) << name;
    EXPECT_DOUBLE_EQ(actual.height, expected.height) << name;
}

TEST(MainWindowLayoutRules, WorkedExampleAtTheStartUpSize) {
    MainWindowLayout layout;
    layout.apply(8850, 6735);
    for (const Row& row : kWorkedExample) {
        expect_rect(layout[row.control], row.expected, row.name);
    }
    // Both lines span the full client width, and y may be a value that is no whole pixel: 25 twips
    // is 1 2/3 pixels.
    EXPECT_DOUBLE_EQ(layout.line1().x1, 0);
    EXPECT_DOUBLE_EQ(layout.line1().y1, 0);
    EXPECT_DOUBLE_EQ(layout.line1().x2, 8850);
    EXPECT_DOUBLE_EQ(layout.line1().y2, 0);
    EXPECT_DOUBLE_EQ(layout.line2().x1, 0);
    EXPECT_DOUBLE_EQ(layout.line2().y1, 25);
    EXPECT_DOUBLE_EQ(layout.line2().x2, 8850);
    EXPECT_DOUBLE_EQ(layout.line2().y2, 25);
    // The status line keeps its design place in its frame.
    expect_rect(layout[Control::ls], {120, 240, 480, 195}, "ls");
}

// Compares a widened layout with a base one, so it tests how the rules respond to width and not
// the absolute places. Two fresh objects are used so that no remembered size passes from one width
// to the next.
TEST(MainWindowLayoutRules, WideningMovesAndStretchesByTheRules) {
    MainWindowLayout base;
    base.apply(8850, 6735);
    // An odd widening gives half twips, which stay as they are.
    for (const double d : {7.0, 600.0, 15000.0}) {
        SCOPED_TRACE(d);
        MainWindowLayout wide;
        wide.apply(8850 + d, 6735);
        struct Change {
            Control control;
            const char* name;
            // The factors have to agree with each other. tbp2 moves by half of d and grows by half
            // of d, so its right edge moves by all of d, and cbb2, placed from that edge, has left
            // factor 1. With d = 7, tbp1 becomes 3630 + 3.5 = 3633.5 wide.
            double left, width;  // multiples of d
        };
        for (const Change& c : std::vector<Change>{{Control::fp, "fp", 0, 1},
                                                   {Control::fst, "fst", 0, 1},
                                                   {Control::fl, "fl", 0, 1},
                                                   {Control::tbl, "tbl", 0, 1},
                                                   {Control::pb, "pb", 0, 1},
                                                   {Control::tbp1, "tbp1", 0, 0.5},
                                                   {Control::tbp2, "tbp2", 0.5, 0.5},
                                                   {Control::cbb1, "cbb1", 0.5, 0},
                                                   {Control::cbb2, "cbb2", 1, 0},
                                                   {Control::cbst, "cbst", 0.5, 0},
                                                   {Control::cbsto, "cbsto", 0.5, 0},
                                                   {Control::cbp, "cbp", 0.5, 0},
                                                   {Control::cbc, "cbc", 0.5, 0},
                                                   {Control::cbr, "cbr", 0.5, 0},
                                                   {Control::cxi, "cxi", 0.5, 0},
                                                   {Control::coa, "coa", 0, 1},
                                                   {Control::cbs, "cbs", 1, 0}}) {
            const TwipsRect& before = base[c.control];
            // Top and height are passed through unchanged, so a rule that let the width affect the
            // vertical arrangement would fail here.
            expect_rect(
                wide[c.control],
                {before.left + c.left * d, before.top, before.width + c.width * d, before.height},
                c.name);
        }
    }
}

TEST(MainWindowLayoutRules, HeighteningGrowsTheLogAndMovesTheBottomRow) {
    MainWindowLayout base;
    base.apply(8850, 6735);
    const double d = 1234.5;
    MainWindowLayout high;
    high.apply(8850, 6735 + d);
    for (const Row& row : kWorkedExample) {
        // Starts from the base rectangle and changes one number at most, so the controls that fall
        // to the default case are checked for not moving at all.
        TwipsRect expected = base[row.control];
        switch (row.control) {
            case Control::fl:
            case Control::tbl:
                // The log frame and the log box take up the whole extra height with their tops
                // fixed. Here fl goes from 3615 to 4849.5, which pushes the row beneath it down by
                // the same 1234.5.
                expected.height += d;
                break;
            case Control::coa:
            case Control::cbs:
            case Control::pb:
                expected.top += d;
                break;
            default:
                break;
        }
        expect_rect(high[row.control], expected, row.name);
    }
}

// A size rule whose result would be negative leaves that one number at its previous value, while
// the other rules still run. The steps reuse one layout on purpose, because the kept value comes
// from the apply() before.
TEST(MainWindowLayoutRules, ANegativeSizeIsSkippedOnItsOwn) {
    MainWindowLayout layout;
    layout.apply(8850, 6735);

    // At H = 3300 the log frame is 180 high and the log box keeps its height.
    layout.apply(8850, 3300);
    // The frame's height is H - 3120, which gives 180 here, but the box's is H - 3480, which gives
    // -180 and is skipped. The bottom row follows the frame, not the box.
    EXPECT_DOUBLE_EQ(layout[Control::fl].height, 180);
    EXPECT_DOUBLE_EQ(layout[Control::tbl].height, 3255);
    EXPECT_DOUBLE_EQ(layout[Control::tbl].top, 2430);
    EXPECT_DOUBLE_EQ(layout[Control::coa].top, 2190 + 180 + 120);
    EXPECT_DOUBLE_EQ(layout[Control::pb].top, 2490 + 315 + 120);

    // Every rule applies down to 1590 x 3480.
    layout.apply(1590, 3480);
    // Zero is still a valid size and is stored; only a result below zero is skipped. The folder
    // box width is (W - 1590) / 2, so 1590 is the last width that applies.
    EXPECT_DOUBLE_EQ(layout[Control::tbp1].width, 0);
    EXPECT_DOUBLE_EQ(layout[Control::tbl].height, 0);

    // One twip narrower, only the folder boxes' rules are skipped; the rules after them read the
    // widths the boxes kept.
    layout.apply(8850, 6735);
    layout.apply(1589, 3479);
    // fp is W - 240 = 1349, still positive, although the boxes inside it would need (1589 - 1590)
    // / 2 = -0.5 and so keep 3630.
    EXPECT_DOUBLE_EQ(layout[Control::fp].width, 1349);
    EXPECT_DOUBLE_EQ(layout[Control::tbp1].width, 3630);
    EXPECT_DOUBLE_EQ(layout[Control::tbp2].width, 3630);
    EXPECT_DOUBLE_EQ(layout[Control::cbb1].left, 120 + 3630 + 240);
    EXPECT_DOUBLE_EQ(layout[Control::cbb2].left, 3990 + 375 + 3630 + 240);
    EXPECT_DOUBLE_EQ(layout[Control::fl].height, 359);
    // The height is one twip short too: 3479 - 3480 = -1, so tbl keeps 3255 while its frame
    // shrinks to 359.
    EXPECT_DOUBLE_EQ(layout[Control::tbl].height, 3255);
    EXPECT_DOUBLE_EQ(layout[Control::coa].width, 1589 - 855 - 360);

    // Tiny: every width and height rule fails, lefts and tops still apply, negative ones too.
    MainWindowLayout tiny;
    tiny.apply(100, 100);
    EXPECT_DOUBLE_EQ(tiny[Control::fp].width, 7935);
    EXPECT_DOUBLE_EQ(tiny[Control::fst].width, 6255);
    EXPECT_DOUBLE_EQ(tiny[Control::fl].width, 8055);
    EXPECT_DOUBLE_EQ(tiny[Control::fl].height, 2655);
    EXPECT_DOUBLE_EQ(tiny[Control::coa].width, 7095);
    EXPECT_DOUBLE_EQ(tiny[Control::pb].width, 8055);
    // The row of six controls is centred: four of 855, two of 1095 and five gaps of 120 are taken
    // from the width and the rest is halved. At 100 that is -3055, and a negative left is stored.
    EXPECT_DOUBLE_EQ(tiny[Control::cbst].left, (100.0 - 855 * 4 - 1095 * 2 - 600) / 2);
    EXPECT_DOUBLE_EQ(tiny[Control::cbs].left, 120 + 7095 + 120);
    EXPECT_DOUBLE_EQ(tiny[Control::fp].height, 720);  // a constant, never negative
}

// The layout on the real window, on the offscreen screen at 96 logical DPI.
class Form1Layout : public testing::Form1Fixture {
protected:
    // Takes a snapshot of the table's controls plus the status label and the two lines, keyed by
    // name, so that whole arrangements can be compared with one EXPECT_EQ.
    std::map<QString, QRect> geometries() {
        std::map<QString, QRect> result;
        for (const Row& row : kWorkedExample) {
            result[QString::fromLatin1(row.name)] = find<QWidget>(row.name)->geometry();
        }
        result[QStringLiteral("ls")] = find<QWidget>("ls")->geometry();
        result[QStringLiteral("Line1")] = find<QWidget>("Line1")->geometry();
        result[QStringLiteral("Line2")] = find<QWidget>("Line2")->geometry();
        return result;
    }
};

TEST_F(Form1Layout, StartUpSizeStandsAsTheWorkedExampleInPixels) {
    show_form();
    // A twip is 1/1440 inch, so 96 dots per inch gives the 15 used throughout. At another
    // resolution the numbers below would mean nothing, hence the ASSERT.
    ASSERT_EQ(form().logicalDpiX(), 96);
    QWidget* client = form().centralWidget();
    EXPECT_EQ(client->size(), QSize(8850 / 15, 6735 / 15));

    // Combo boxes keep Qt's height; the rules read it.
    const int combo = find<QComboBox>("tbp1")->height();
    EXPECT_EQ(combo, find<QComboBox>("tbp1")->sizeHint().height());
    EXPECT_EQ(find<QComboBox>("coa")->height(), combo);
    // A combo box 23 pixels high, for example, gives 23 * 15 - 315 = 30 twips.
    const int c = combo * 15 - 315;  // how much higher than the design's combo boxes, in twips
    std::map<Control, TwipsRect> expected;
    for (const Row& row : kWorkedExample) {
        expected[row.control] = row.expected;
    }
    expected[Control::tbp1].height += c;
    expected[Control::tbp2].height += c;
    expected[Control::coa].height += c;
    // The extra combo height is taken from the log: coa starts c higher and is c taller, so its
    // bottom edge stays at 6240 and pb does not move.
    expected[Control::fl].height -= c;
    expected[Control::tbl].height -= c;
    expected[Control::coa].top -= c;
    expected[Control::cbs].top -= c;
    for (const Row& row : kWorkedExample) {
        const TwipsRect& t = expected[row.control];
        // The casts lose nothing, because the table's values and c are all multiples of 15.
        const QRect px(static_cast<int>(t.left / 15), static_cast<int>(t.top / 15),
                       static_cast<int>(t.width / 15), static_cast<int>(t.height / 15));
        EXPECT_EQ(find<QWidget>(row.name)->geometry(), px) << row.name;
    }
    // pb sits 120 twips above the bottom edge whatever the combo height.
    EXPECT_EQ(find<QWidget>("pb")->geometry().bottom() + 1 + 8, client->height());
    EXPECT_EQ(find<QWidget>("ls")->pos(), QPoint(8, 16));

    auto* line1 = find<SeparatorLine>("Line1");
    auto* line2 = find<SeparatorLine>("Line2");
    EXPECT_EQ(line1->from(), QPoint(0, 0));
    EXPECT_EQ(line1->to(), QPoint(590, 0));
    EXPECT_EQ(line2->from(), QPoint(0, 2));  // 25 twips, rounded only here
    EXPECT_EQ(line2->to(), QPoint(590, 2));
    EXPECT_DOUBLE_EQ(form().layout_model().line2().y1, 25);
}

TEST_F(Form1Layout, EveryResizeAndAMinimiseAndRestoreLayOutAgain) {
    show_form();
    const auto start = geometries();

    // One pixel more than an even widening: the folder boxes get half pixels.
    form().resize(form().width() + 91, form().height() + 60);
    // The new size may arrive only once events have run, so the test waits for the client width
    // before it reads any geometry.
    ASSERT_TRUE(testing::wait_until([&] { return form().centralWidget()->width() == 590 + 91; }));
    EXPECT_EQ(find<QWidget>("tbl")->width(), start.at(QStringLiteral("tbl")).width() + 91);
    EXPECT_EQ(find<QWidget>("tbl")->height(), start.at(QStringLiteral("tbl")).height() + 60);
    EXPECT_EQ(find<QWidget>("cbs")->x(), start.at(QStringLiteral("cbs")).x() + 91);
    // 91 pixels are 1365 twips, and half of that is 682.5, so the model holds 4312.5, or 287.5
    // pixels.
    EXPECT_DOUBLE_EQ(form().layout_model()[Control::tbp2].width, 3630 + 91 * 15 / 2.0);
    // Edges are rounded, not sizes: what meets in twips meets in pixels (the rules place cbb2 by
    // tbp2's right edge, in the frame, plus 240).
    const QRect tbp2 = find<QWidget>("tbp2")->geometry();
    // tbp2 runs from 336.5 to 624 pixels, so its right edge is whole though its left and width are
    // not. cbb2 then stands 16 pixels further on, at 640.
    EXPECT_EQ(find<QWidget>("cbb2")->x(), tbp2.x() + tbp2.width() + 16);
    EXPECT_EQ(find<QWidget>("tbp2")->x(), find<QWidget>("cbb1")->geometry().right() + 1);
    const auto widened = geometries();

    form().showMinimized();
    QCoreApplication::processEvents();
    form().showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    EXPECT_EQ(geometries(), widened);

    // Far too small: the widths and heights that would be negative stay as they were, the
    // others follow.
    form().resize(40, 120);
    // Below 100 pixels the client is narrower than the 106 pixels (1590 twips) the folder boxes
    // need, so their width rule is certain to be skipped.
    ASSERT_TRUE(testing::wait_until([&] { return form().centralWidget()->width() < 100; }));
    EXPECT_EQ(find<QWidget>("fp")->width(), form().centralWidget()->width() - 16);
    // The kept sizes are those of the widened window, not of the start-up one, because they are
    // the last that applied.
    EXPECT_EQ(find<QWidget>("tbp1")->width(), widened.at(QStringLiteral("tbp1")).width());
    EXPECT_EQ(find<QWidget>("tbl")->height(), widened.at(QStringLiteral("tbl")).height());
}

}  // namespace
}  // namespace quorlin
