#pragma once

#include <array>
#include <cstddef>

namespace quorlin {

// The controls of the main window that the layout places, under their own names.
enum class Control : std::size_t {
    FolderFrame,
    LeftFolderBox,
    RightFolderBox,
    LeftBrowseButton,
    RightBrowseButton,
    StartButton,
    StopButton,
    PauseButton,
    ClearLogButton,
    ResetButton,
    IgnoreContentBox,
    StatusFrame,
    StatusLabel,
    LogFrame,
    LogBox,
    TableSelector,
    ShowButton,
    ProgressBar,
};
inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::ProgressBar) + 1;

// A place and size in twips, in the coordinates of the control's container: the folder boxes lie
// in the "Dir" frame, the status label in the "Status" frame, everything else directly in the
// client area.
struct TwipsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct TwipsLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

// The places and sizes of the main window's controls, in twips, and the rules that arrange them
// for a client area of W x H twips. It starts from the design-time values; every run of the rules
// reads the values that the previous rules (and the previous runs) left, so a rule that is skipped
// leaves its property as it was. Widgets are not touched here: the window copies the values to its
// widgets afterwards, rounding only then.
class MainWindowLayout {
public:
    MainWindowLayout();

    TwipsRect& operator[](Control control) { return rects_[static_cast<std::size_t>(control)]; }
    const TwipsRect& operator[](Control control) const {
        return rects_[static_cast<std::size_t>(control)];
    }
    const TwipsLine& dark_line() const { return dark_line_; }
    const TwipsLine& light_line() const { return light_line_; }

    // Runs the layout rules in their order for a client area w twips wide and h twips high. A
    // rule that would give a negative width or height is skipped on its own; a negative left or
    // top is applied.
    void apply(double w, double h);

private:
    void set_width(Control control, double width);
    void set_height(Control control, double height);

    std::array<TwipsRect, kControlCount> rects_;
    TwipsLine dark_line_;
    TwipsLine light_line_;
};

}  // namespace quorlin
