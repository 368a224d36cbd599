#include "main_window/main_window_layout.h"

#include "main_window/separator_line.h"
#include "main_window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>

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
    {Control::FolderFrame, "folder_frame", {120, 120, 8610, 720}},
    {Control::LeftFolderBox, "left_folder_box", {120, 240, 3630, 315}},
    {Control::LeftBrowseButton, "left_browse_button", {3990, 360, 375, 375}},
    {Control::RightFolderBox, "right_folder_box", {4365, 240, 3630, 315}},
    {Control::RightBrowseButton, "right_browse_button", {8235, 360, 375, 375}},
    {Control::StartButton, "start_button", {1320, 960, 855, 375}},
    {Control::StopButton, "stop_button", {2295, 960, 855, 375}},
    {Control::PauseButton, "pause_button", {3270, 960, 855, 375}},
    {Control::ClearLogButton, "clear_log_button", {4245, 960, 1095, 375}},
    {Control::ResetButton, "reset_button", {5460, 960, 1095, 375}},
    {Control::IgnoreContentBox, "ignore_content_box", {6675, 960, 855, 375}},
    {Control::StatusFrame, "status_frame", {120, 1455, 8610, 615}},
    {Control::LogFrame, "log_frame", {120, 2190, 8610, 3615}},
    {Control::LogBox, "log_box", {240, 2430, 8370, 3255}},
    {Control::TableSelector, "table_selector", {120, 5925, 7635, 315}},
    {Control::ShowButton, "show_button", {7875, 5925, 855, 375}},
    {Control::ProgressBar, "progress_bar", {120, 6360, 8610, 255}},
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
    EXPECT_DOUBLE_EQ(layout.dark_line().x1, 0);
    EXPECT_DOUBLE_EQ(layout.dark_line().y1, 0);
    EXPECT_DOUBLE_EQ(layout.dark_line().x2, 8850);
    EXPECT_DOUBLE_EQ(layout.dark_line().y2, 0);
    EXPECT_DOUBLE_EQ(layout.light_line().x1, 0);
    EXPECT_DOUBLE_EQ(layout.light_line().y1, 25);
    EXPECT_DOUBLE_EQ(layout.light_line().x2, 8850);
    EXPECT_DOUBLE_EQ(layout.light_line().y2, 25);
    // The status line keeps its design place in its frame.
    expect_rect(layout[Control::StatusLabel], {120, 240, 480, 195}, "status_label");
}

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
            double left, width;  // multiples of d
        };
        for (const Change& c :
             std::vector<Change>{{Control::FolderFrame, "folder_frame", 0, 1},
                                 {Control::StatusFrame, "status_frame", 0, 1},
                                 {Control::LogFrame, "log_frame", 0, 1},
                                 {Control::LogBox, "log_box", 0, 1},
                                 {Control::ProgressBar, "progress_bar", 0, 1},
                                 {Control::LeftFolderBox, "left_folder_box", 0, 0.5},
                                 {Control::RightFolderBox, "right_folder_box", 0.5, 0.5},
                                 {Control::LeftBrowseButton, "left_browse_button", 0.5, 0},
                                 {Control::RightBrowseButton, "right_browse_button", 1, 0},
                                 {Control::StartButton, "start_button", 0.5, 0},
                                 {Control::StopButton, "stop_button", 0.5, 0},
                                 {Control::PauseButton, "pause_button", 0.5, 0},
                                 {Control::ClearLogButton, "clear_log_button", 0.5, 0},
                                 {Control::ResetButton, "reset_button", 0.5, 0},
                                 {Control::IgnoreContentBox, "ignore_content_box", 0.5, 0},
                                 {Control::TableSelector, "table_selector", 0, 1},
                                 {Control::ShowButton, "show_button", 1, 0}}) {
            const TwipsRect& before = base[c.control];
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
        TwipsRect expected = base[row.control];
        switch (row.control) {
            case Control::LogFrame:
            case Control::LogBox:
                expected.height += d;
                break;
            case Control::TableSelector:
            case Control::ShowButton:
            case Control::ProgressBar:
                expected.top += d;
                break;
            default:
                break;
        }
        expect_rect(high[row.control], expected, row.name);
    }
}

TEST(MainWindowLayoutRules, ANegativeSizeIsSkippedOnItsOwn) {
    MainWindowLayout layout;
    layout.apply(8850, 6735);

    // At H = 3300 the log frame is 180 high and the log box keeps its height.
    layout.apply(8850, 3300);
    EXPECT_DOUBLE_EQ(layout[Control::LogFrame].height, 180);
    EXPECT_DOUBLE_EQ(layout[Control::LogBox].height, 3255);
    EXPECT_DOUBLE_EQ(layout[Control::LogBox].top, 2430);
    EXPECT_DOUBLE_EQ(layout[Control::TableSelector].top, 2190 + 180 + 120);
    EXPECT_DOUBLE_EQ(layout[Control::ProgressBar].top, 2490 + 315 + 120);

    // Every rule applies down to 1590 x 3480.
    layout.apply(1590, 3480);
    EXPECT_DOUBLE_EQ(layout[Control::LeftFolderBox].width, 0);
    EXPECT_DOUBLE_EQ(layout[Control::LogBox].height, 0);

    // One twip narrower, only the folder boxes' rules are skipped; the rules after them read the
    // widths the boxes kept.
    layout.apply(8850, 6735);
    layout.apply(1589, 3479);
    EXPECT_DOUBLE_EQ(layout[Control::FolderFrame].width, 1349);
    EXPECT_DOUBLE_EQ(layout[Control::LeftFolderBox].width, 3630);
    EXPECT_DOUBLE_EQ(layout[Control::RightFolderBox].width, 3630);
    EXPECT_DOUBLE_EQ(layout[Control::LeftBrowseButton].left, 120 + 3630 + 240);
    EXPECT_DOUBLE_EQ(layout[Control::RightBrowseButton].left, 3990 + 375 + 3630 + 240);
    EXPECT_DOUBLE_EQ(layout[Control::LogFrame].height, 359);
    EXPECT_DOUBLE_EQ(layout[Control::LogBox].height, 3255);
    EXPECT_DOUBLE_EQ(layout[Control::TableSelector].width, 1589 - 855 - 360);

    // Tiny: every width and height rule fails, lefts and tops still apply, negative ones too.
    MainWindowLayout tiny;
    tiny.apply(100, 100);
    EXPECT_DOUBLE_EQ(tiny[Control::FolderFrame].width, 7935);
    EXPECT_DOUBLE_EQ(tiny[Control::StatusFrame].width, 6255);
    EXPECT_DOUBLE_EQ(tiny[Control::LogFrame].width, 8055);
    EXPECT_DOUBLE_EQ(tiny[Control::LogFrame].height, 2655);
    EXPECT_DOUBLE_EQ(tiny[Control::TableSelector].width, 7095);
    EXPECT_DOUBLE_EQ(tiny[Control::ProgressBar].width, 8055);
    EXPECT_DOUBLE_EQ(tiny[Control::StartButton].left, (100.0 - 855 * 4 - 1095 * 2 - 600) / 2);
    EXPECT_DOUBLE_EQ(tiny[Control::ShowButton].left, 120 + 7095 + 120);
    EXPECT_DOUBLE_EQ(tiny[Control::FolderFrame].height, 720);  // a constant, never negative
}

// The layout on the real window, on the offscreen screen at 96 logical DPI.
class MainWindowWidgetLayout : public testing::MainWindowFixture {
protected:
    std::map<QString, QRect> geometries() {
        std::map<QString, QRect> result;
        for (const Row& row : kWorkedExample) {
            result[QString::fromLatin1(row.name)] = find<QWidget>(row.name)->geometry();
        }
        result[QStringLiteral("status_label")] = find<QWidget>("status_label")->geometry();
        result[QStringLiteral("dark_line")] = find<QWidget>("dark_line")->geometry();
        result[QStringLiteral("light_line")] = find<QWidget>("light_line")->geometry();
        return result;
    }
};

TEST_F(MainWindowWidgetLayout, StartUpSizeStandsAsTheWorkedExampleInPixels) {
    show_form();
    ASSERT_EQ(main_window().logicalDpiX(), 96);
    QWidget* client = main_window().centralWidget();
    EXPECT_EQ(client->size(), QSize(8850 / 15, 6735 / 15));

    // Combo boxes keep Qt's height; the rules read it.
    const int combo = find<QComboBox>("left_folder_box")->height();
    EXPECT_EQ(combo, find<QComboBox>("left_folder_box")->sizeHint().height());
    EXPECT_EQ(find<QComboBox>("table_selector")->height(), combo);
    const int c = combo * 15 - 315;  // how much higher than the design's combo boxes, in twips
    std::map<Control, TwipsRect> expected;
    for (const Row& row : kWorkedExample) {
        expected[row.control] = row.expected;
    }
    expected[Control::LeftFolderBox].height += c;
    expected[Control::RightFolderBox].height += c;
    expected[Control::TableSelector].height += c;
    expected[Control::LogFrame].height -= c;
    expected[Control::LogBox].height -= c;
    expected[Control::TableSelector].top -= c;
    expected[Control::ShowButton].top -= c;
    for (const Row& row : kWorkedExample) {
        const TwipsRect& t = expected[row.control];
        const QRect px(static_cast<int>(t.left / 15), static_cast<int>(t.top / 15),
                       static_cast<int>(t.width / 15), static_cast<int>(t.height / 15));
        EXPECT_EQ(find<QWidget>(row.name)->geometry(), px) << row.name;
    }
    // progress_bar sits 120 twips above the bottom edge whatever the combo height.
    EXPECT_EQ(find<QWidget>("progress_bar")->geometry().bottom() + 1 + 8, client->height());
    EXPECT_EQ(find<QWidget>("status_label")->pos(), QPoint(8, 16));

    auto* dark_line = find<SeparatorLine>("dark_line");
    auto* light_line = find<SeparatorLine>("light_line");
    EXPECT_EQ(dark_line->from(), QPoint(0, 0));
    EXPECT_EQ(dark_line->to(), QPoint(590, 0));
    EXPECT_EQ(light_line->from(), QPoint(0, 2));  // 25 twips, rounded only here
    EXPECT_EQ(light_line->to(), QPoint(590, 2));
    EXPECT_DOUBLE_EQ(main_window().layout_model().light_line().y1, 25);
}

TEST_F(MainWindowWidgetLayout, EveryResizeAndAMinimiseAndRestoreLayOutAgain) {
    show_form();
    const auto start = geometries();

    // One pixel more than an even widening: the folder boxes get half pixels.
    main_window().resize(main_window().width() + 91, main_window().height() + 60);
    ASSERT_TRUE(
        testing::wait_until([&] { return main_window().centralWidget()->width() == 590 + 91; }));
    EXPECT_EQ(find<QWidget>("log_box")->width(), start.at(QStringLiteral("log_box")).width() + 91);
    EXPECT_EQ(find<QWidget>("log_box")->height(),
              start.at(QStringLiteral("log_box")).height() + 60);
    EXPECT_EQ(find<QWidget>("show_button")->x(), start.at(QStringLiteral("show_button")).x() + 91);
    EXPECT_DOUBLE_EQ(main_window().layout_model()[Control::RightFolderBox].width,
                     3630 + 91 * 15 / 2.0);
    // Edges are rounded, not sizes: what meets in twips meets in pixels (the rules place
    // right_browse_button by right_folder_box's right edge, in the frame, plus 240).
    const QRect right_folder_box = find<QWidget>("right_folder_box")->geometry();
    EXPECT_EQ(find<QWidget>("right_browse_button")->x(),
              right_folder_box.x() + right_folder_box.width() + 16);
    EXPECT_EQ(find<QWidget>("right_folder_box")->x(),
              find<QWidget>("left_browse_button")->geometry().right() + 1);
    const auto widened = geometries();

    main_window().showMinimized();
    QCoreApplication::processEvents();
    main_window().showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window()));
    EXPECT_EQ(geometries(), widened);

    // Far too small: the widths and heights that would be negative stay as they were, the
    // others follow.
    main_window().resize(40, 120);
    ASSERT_TRUE(testing::wait_until([&] { return main_window().centralWidget()->width() < 100; }));
    EXPECT_EQ(find<QWidget>("folder_frame")->width(), main_window().centralWidget()->width() - 16);
    EXPECT_EQ(find<QWidget>("left_folder_box")->width(),
              widened.at(QStringLiteral("left_folder_box")).width());
    EXPECT_EQ(find<QWidget>("log_box")->height(), widened.at(QStringLiteral("log_box")).height());
}

// The application font at a multiple of its size, for the length of a test.
class ScopedApplicationFont {
public:
    explicit ScopedApplicationFont(double factor) : kept_(QApplication::font()) {
        QFont larger = kept_;
        larger.setPointSizeF(kept_.pointSizeF() * factor);
        QApplication::setFont(larger);
    }
    ~ScopedApplicationFont() { QApplication::setFont(kept_); }
    ScopedApplicationFont(const ScopedApplicationFont&) = delete;
    ScopedApplicationFont& operator=(const ScopedApplicationFont&) = delete;

private:
    QFont kept_;
};

// A place in the client area's coordinates.
QRect in_client(QWidget* widget, QWidget* client) {
    return QRect(widget->mapTo(client, QPoint(0, 0)), widget->size());
}

// With one and a half times the text, the same rules lay the window out one and a half times as
// large: every caption whole, no control over another.
TEST_F(MainWindowWidgetLayout, ALargerFontLaysTheWindowOutInProportion) {
    ASSERT_GT(QApplication::font().pointSizeF(), 0);
    show_form();
    const auto normal = geometries();
    const QSize normal_client = main_window().centralWidget()->size();
    main_window_.reset();

    const ScopedApplicationFont larger(1.5);
    show_form();
    // The offscreen screen may be smaller than the window: give it the client area in proportion.
    QWidget* client = main_window().centralWidget();
    const QSize wanted(qRound(normal_client.width() * 1.5), qRound(normal_client.height() * 1.5));
    main_window().resize(main_window().size() + wanted - client->size());
    ASSERT_TRUE(testing::wait_until([&] { return client->size() == wanted; }));

    // Across, every control stands where one and a half times the default puts it; down, all
    // those above the log and the progress bar at the bottom (the combo boxes, whose height
    // the style gives, take a little more or less).
    const auto near = [](int actual, double expected) {
        return std::abs(actual - expected) <= 1.5;
    };
    for (const Row& row : kWorkedExample) {
        const QRect now = find<QWidget>(row.name)->geometry();
        const QRect before = normal.at(QString::fromLatin1(row.name));
        EXPECT_TRUE(near(now.x(), before.x() * 1.5)) << row.name << " x " << now.x();
        EXPECT_TRUE(near(now.width(), before.width() * 1.5)) << row.name << " w " << now.width();
        const bool below_combo_rows =
            row.control == Control::LogFrame || row.control == Control::LogBox ||
            row.control == Control::TableSelector || row.control == Control::ShowButton ||
            row.control == Control::LeftFolderBox || row.control == Control::RightFolderBox;
        if (!below_combo_rows) {
            EXPECT_TRUE(near(now.y(), before.y() * 1.5)) << row.name << " y " << now.y();
            EXPECT_TRUE(near(now.height(), before.height() * 1.5))
                << row.name << " h " << now.height();
        }
    }

    // Every button's caption fits in the button.
    for (const char* name :
         {"left_browse_button", "right_browse_button", "start_button", "stop_button",
          "pause_button", "clear_log_button", "reset_button", "show_button"}) {
        auto* button = find<QAbstractButton>(name);
        const int caption = button->fontMetrics().horizontalAdvance(
            QString(button->text()).remove(QLatin1Char('&')));
        EXPECT_LE(caption + 4, button->width()) << name;
    }
    // Every frame's title fits above what lies in it or over it.
    struct Frame {
        const char* frame;
        const char* inside;
    };
    for (const Frame& f : {Frame{"folder_frame", "left_folder_box"},
                           Frame{"status_frame", "status_label"}, Frame{"log_frame", "log_box"}}) {
        auto* frame = find<QGroupBox>(f.frame);
        const int title_bottom = in_client(frame, client).y() + frame->fontMetrics().height();
        EXPECT_LE(title_bottom, in_client(find<QWidget>(f.inside), client).y()) << f.frame;
        EXPECT_LE(frame->fontMetrics().horizontalAdvance(frame->title()), frame->width())
            << f.frame;
    }
    // No control lies over another.
    std::vector<std::pair<const char*, QRect>> controls;
    for (const char* name :
         {"left_folder_box", "left_browse_button", "right_folder_box", "right_browse_button",
          "start_button", "stop_button", "pause_button", "clear_log_button", "reset_button",
          "ignore_content_box", "status_frame", "log_box", "table_selector", "show_button",
          "progress_bar"}) {
        controls.emplace_back(name, in_client(find<QWidget>(name), client));
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(controls[i].second.intersects(controls[j].second))
                << controls[i].first << " and " << controls[j].first;
        }
    }
}

}  // namespace
}  // namespace quorlin
