/*
 * Computes the places and sizes of a window's controls in twips. The constructor fills in starting
 * rectangles, and each apply() rearranges them for the given client size. The rules run roughly
 * from top to bottom and measure from rectangles already set, so their order matters. Sizes that
 * no rule sets, such as those of the buttons, are inputs that keep their stored values from run to
 * run.
 */
#include "main_window/main_window_layout.h"

namespace quorlin {

MainWindowLayout::MainWindowLayout() {
    auto& r = *this;
    r[Control::fp] = {480, 240, 7935, 735};
    r[Control::tbp1] = {120, 240, 3375, 315};
    r[Control::tbp2] = {4200, 240, 3015, 315};
    r[Control::cbb1] = {4080, 480, 375, 375};
    r[Control::cbb2] = {7800, 480, 375, 375};
    r[Control::cbst] = {720, 1080, 855, 375};
    r[Control::cbsto] = {1680, 1080, 855, 375};
    r[Control::cbp] = {2640, 1080, 855, 375};
    r[Control::cbc] = {4680, 1080, 1095, 375};
    r[Control::cbr] = {5880, 1080, 1095, 375};
    r[Control::cxi] = {7200, 1080, 855, 375};
    r[Control::fst] = {360, 1560, 6255, 615};
    // No rule in apply() touches ls, so it stays at this place within its frame.
    r[Control::ls] = {120, 240, 480, 195};
    r[Control::fl] = {360, 3120, 8055, 2655};
    r[Control::tbl] = {600, 3360, 7575, 2295};
    r[Control::coa] = {360, 5880, 7095, 315};
    r[Control::cbs] = {7560, 5880, 855, 375};
    r[Control::pb] = {360, 6360, 8055, 255};
    line1_ = {0, 0, 8760, 0};
    line2_ = {0, 120, 8760, 120};
}

// Zero is accepted; after a negative width the later rules read the old one.
void MainWindowLayout::set_width(Control control, double width) {
    if (width >= 0) {
        (*this)[control].width = width;
    }
}

void MainWindowLayout::set_height(Control control, double height) {
    if (height >= 0) {
        (*this)[control].height = height;
    }
}

void MainWindowLayout::apply(double w, double h) {
    // The separator lines: the upper one across the top edge, the lower one 25 below it.
    line1_.x1 = 0;
    line1_.x2 = w;
    line1_.y1 = 0;
    line1_.y2 = 0;
    line2_.x1 = line1_.x1;
    line2_.x2 = line1_.x2;
    line2_.y1 = line1_.y1 + 25;
    line2_.y2 = line1_.y2 + 25;

    // These refer to the stored rectangles themselves, so a width set through set_width() is what
    // the next rule reads here.
    TwipsRect& fp = (*this)[Control::fp];
    TwipsRect& tbp1 = (*this)[Control::tbp1];
    TwipsRect& tbp2 = (*this)[Control::tbp2];
    TwipsRect& cbb1 = (*this)[Control::cbb1];
    TwipsRect& cbb2 = (*this)[Control::cbb2];
    TwipsRect& cbst = (*this)[Control::cbst];
    TwipsRect& cbsto = (*this)[Control::cbsto];
    TwipsRect& cbp = (*this)[Control::cbp];
    TwipsRect& cbc = (*this)[Control::cbc];
    TwipsRect& cbr = (*this)[Control::cbr];
    TwipsRect& cxi = (*this)[Control::cxi];
    TwipsRect& fst = (*this)[Control::fst];
    TwipsRect& fl = (*this)[Control::fl];
    TwipsRect& tbl = (*this)[Control::tbl];
    TwipsRect& coa = (*this)[Control::coa];
    TwipsRect& cbs = (*this)[Control::cbs];
    TwipsRect& pb = (*this)[Control::pb];

    // The "Dir" frame and its row. tbp1 and tbp2 are in the frame's coordinates, the browse
    // buttons in the window's; the rules mix the two on purpose and the result lines up.
    fp.left = 120;
    fp.top = 120;
    set_width(Control::fp, w - 240);
    set_height(Control::fp, 720);
    tbp1.left = fp.left;
    tbp1.top = fp.top + 120;
    // The 600 is five gaps of 120 across the frame. With w = 8760 and buttons 375 wide, fp is 8520
    // wide and each box (8520 - 600 - 750) / 2 = 3585.
    set_width(Control::tbp1, (fp.width - 600 - cbb1.width - cbb2.width) / 2);
    // The 240 is the frame's own left of 120 plus a gap of 120, since tbp1.left counts from the
    // frame.
    cbb1.left = tbp1.left + tbp1.width + 240;
    cbb1.top = tbp1.top + 120;
    tbp2.left = cbb1.left + cbb1.width;
    tbp2.top = tbp1.top;
    set_width(Control::tbp2, tbp1.width);
    cbb2.left = tbp2.left + tbp2.width + 240;
    cbb2.top = tbp1.top + 120;

    // The button row, centred; 600 is its five gaps of 120.
    cbst.left =
        (w - cbst.width - cbsto.width - cbp.width - cbc.width - cbr.width - cxi.width - 600) / 2;
    cbst.top = fp.top + fp.height + 120;
    cbsto.left = cbst.left + cbst.width + 120;
    cbsto.top = cbst.top;
    cbp.left = cbsto.left + cbsto.width + 120;
    cbp.top = cbst.top;
    cbc.left = cbp.left + cbp.width + 120;
    cbc.top = cbst.top;
    cbr.left = cbc.left + cbc.width + 120;
    cbr.top = cbst.top;
    cxi.left = cbr.left + cbr.width + 120;
    cxi.top = cbst.top;

    fst.left = 120;
    fst.top = cbst.top + cbst.height + 120;
    set_width(Control::fst, w - 240);

    // The "Log" frame takes the height the others leave; 480 is the four gaps below "Status".
    fl.left = 120;
    fl.top = fst.top + fst.height + 120;
    set_width(Control::fl, w - 240);
    // With the starting heights and h = 6840 this gives 6840 - 1455 - 615 - 315 - 255 - 480 =
    // 3720. Below h = 3120 it turns negative, so the frame keeps its last height and the rows
    // under it stop moving up.
    set_height(Control::fl, h - fst.top - fst.height - coa.height - pb.height - 480);
    tbl.left = fl.left + 120;
    tbl.top = fl.top + 240;
    set_width(Control::tbl, fl.width - 240);
    set_height(Control::tbl, fl.height - 360);

    coa.left = 120;
    coa.top = fl.top + fl.height + 120;
    // The 360 is three gaps of 120, which puts the right edge of cbs at w - 120.
    set_width(Control::coa, w - cbs.width - 360);
    cbs.left = coa.left + coa.width + 120;
    cbs.top = coa.top;

    pb.left = 120;
    pb.top = coa.top + coa.height + 120;
    set_width(Control::pb, w - 240);
}

}  // namespace quorlin
