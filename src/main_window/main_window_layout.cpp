/*
 * Keeps a table of control rectangles and two separator lines, and recomputes them from the client
 * area's width and height. apply() works from top to bottom: each row takes its top from the
 * stored position and height of the row above, so the order of the statements matters. Sizes pass
 * through set_width() and set_height(), and later rules read back what is stored, which is the
 * earlier size if the new one was refused. Sizes that no rule sets, such as those of the buttons,
 * are inputs to the arithmetic.
 */
#include "main_window/main_window_layout.h"

namespace quorlin {

// The braces hold left, top, width and height. The button sizes and the heights of the status
// frame, table selector and progress bar matter beyond the start, because apply() reads them
// without setting them.
MainWindowLayout::MainWindowLayout() {
    auto& r = *this;
    r[Control::FolderFrame] = {480, 240, 7935, 735};
    r[Control::LeftFolderBox] = {120, 240, 3375, 315};
    r[Control::RightFolderBox] = {4200, 240, 3015, 315};
    r[Control::LeftBrowseButton] = {4080, 480, 375, 375};
    r[Control::RightBrowseButton] = {7800, 480, 375, 375};
    r[Control::StartButton] = {720, 1080, 855, 375};
    r[Control::StopButton] = {1680, 1080, 855, 375};
    r[Control::PauseButton] = {2640, 1080, 855, 375};
    r[Control::ClearLogButton] = {4680, 1080, 1095, 375};
    r[Control::ResetButton] = {5880, 1080, 1095, 375};
    r[Control::IgnoreContentBox] = {7200, 1080, 855, 375};
    r[Control::StatusFrame] = {360, 1560, 6255, 615};
    // No rule in apply() moves or sizes this label, so it keeps this place inside its frame.
    r[Control::StatusLabel] = {120, 240, 480, 195};
    r[Control::LogFrame] = {360, 3120, 8055, 2655};
    r[Control::LogBox] = {600, 3360, 7575, 2295};
    r[Control::TableSelector] = {360, 5880, 7095, 315};
    r[Control::ShowButton] = {7560, 5880, 855, 375};
    r[Control::ProgressBar] = {360, 6360, 8055, 255};
    dark_line_ = {0, 0, 8760, 0};
    light_line_ = {0, 120, 8760, 120};
}

void MainWindowLayout::set_width(Control control, double width) {
    // Zero is accepted. With w = 200 the folder frame would get 200 - 240 = -40, so it keeps its
    // former width.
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
    dark_line_.x1 = 0;
    dark_line_.x2 = w;
    dark_line_.y1 = 0;
    dark_line_.y2 = 0;
    light_line_.x1 = dark_line_.x1;
    light_line_.x2 = dark_line_.x2;
    light_line_.y1 = dark_line_.y1 + 25;
    light_line_.y2 = dark_line_.y2 + 25;

    // These are references into rects_, so a size stored through set_width() or set_height() shows
    // up in them at once.
    TwipsRect& folder_frame = (*this)[Control::FolderFrame];
    TwipsRect& left_folder_box = (*this)[Control::LeftFolderBox];
    TwipsRect& right_folder_box = (*this)[Control::RightFolderBox];
    TwipsRect& left_browse_button = (*this)[Control::LeftBrowseButton];
    TwipsRect& right_browse_button = (*this)[Control::RightBrowseButton];
    TwipsRect& start_button = (*this)[Control::StartButton];
    TwipsRect& stop_button = (*this)[Control::StopButton];
    TwipsRect& pause_button = (*this)[Control::PauseButton];
    TwipsRect& clear_log_button = (*this)[Control::ClearLogButton];
    TwipsRect& reset_button = (*this)[Control::ResetButton];
    TwipsRect& ignore_content_box = (*this)[Control::IgnoreContentBox];
    TwipsRect& status_frame = (*this)[Control::StatusFrame];
    TwipsRect& log_frame = (*this)[Control::LogFrame];
    TwipsRect& log_box = (*this)[Control::LogBox];
    TwipsRect& table_selector = (*this)[Control::TableSelector];
    TwipsRect& show_button = (*this)[Control::ShowButton];
    TwipsRect& progress_bar = (*this)[Control::ProgressBar];

    // The "Dir" frame and its row. The folder boxes are in the frame's coordinates, the browse
    // buttons in the window's; the rules mix the two on purpose and the result lines up.
    folder_frame.left = 120;
    folder_frame.top = 120;
    set_width(Control::FolderFrame, w - 240);
    set_height(Control::FolderFrame, 720);
    left_folder_box.left = folder_frame.left;
    left_folder_box.top = folder_frame.top + 120;
    // The 600 is five gaps of 120. With w = 8760 and browse buttons 375 wide, the frame is 8520
    // and each box (8520 - 600 - 750) / 2 = 3585.
    set_width(
        Control::LeftFolderBox,
        (folder_frame.width - 600 - left_browse_button.width - right_browse_button.width) / 2);
    // Of the 240, 120 turns the frame's coordinate into the window's and 120 is the gap.
    left_browse_button.left = left_folder_box.left + left_folder_box.width + 240;
    left_browse_button.top = left_folder_box.top + 120;
    // The button's right edge, a window coordinate, is used as a frame coordinate; the frame's own
    // offset of 120 then supplies the gap.
    right_folder_box.left = left_browse_button.left + left_browse_button.width;
    right_folder_box.top = left_folder_box.top;
    set_width(Control::RightFolderBox, left_folder_box.width);
    right_browse_button.left = right_folder_box.left + right_folder_box.width + 240;
    right_browse_button.top = left_folder_box.top + 120;

    // The button row, centred; 600 is its five gaps of 120.
    start_button.left =
        (w - start_button.width - stop_button.width - pause_button.width - clear_log_button.width -
         reset_button.width - ignore_content_box.width - 600) /
        2;
    start_button.top = folder_frame.top + folder_frame.height + 120;
    // Each button starts from the one before it, so they must be placed from left to right.
    stop_button.left = start_button.left + start_button.width + 120;
    stop_button.top = start_button.top;
    pause_button.left = stop_button.left + stop_button.width + 120;
    pause_button.top = start_button.top;
    clear_log_button.left = pause_button.left + pause_button.width + 120;
    clear_log_button.top = start_button.top;
    reset_button.left = clear_log_button.left + clear_log_button.width + 120;
    reset_button.top = start_button.top;
    ignore_content_box.left = reset_button.left + reset_button.width + 120;
    ignore_content_box.top = start_button.top;

    status_frame.left = 120;
    // Only the Start button's height counts as the height of the row.
    status_frame.top = start_button.top + start_button.height + 120;
    set_width(Control::StatusFrame, w - 240);

    // The "Log" frame takes the height the others leave; 480 is the four gaps below "Status".
    log_frame.left = 120;
    log_frame.top = status_frame.top + status_frame.height + 120;
    set_width(Control::LogFrame, w - 240);
    // With the constructor's sizes this is h - 3120, so h = 6720 gives 3600. Below 3120 the old
    // height stays and the rows underneath run past the bottom edge.
    set_height(Control::LogFrame, h - status_frame.top - status_frame.height -
                                      table_selector.height - progress_bar.height - 480);
    log_box.left = log_frame.left + 120;
    log_box.top = log_frame.top + 240;
    set_width(Control::LogBox, log_frame.width - 240);
    // The 360 is 240 above the box and 120 below it.
    set_height(Control::LogBox, log_frame.height - 360);

    table_selector.left = 120;
    table_selector.top = log_frame.top + log_frame.height + 120;
    // The 360 covers both side margins and the gap before the Show button, whose right edge lands
    // at w - 120.
    set_width(Control::TableSelector, w - show_button.width - 360);
    show_button.left = table_selector.left + table_selector.width + 120;
    show_button.top = table_selector.top;

    progress_bar.left = 120;
    // Measured from the selector, not from the Show button beside it.
    progress_bar.top = table_selector.top + table_selector.height + 120;
    set_width(Control::ProgressBar, w - 240);
}

}  // namespace quorlin
