// The windows on a small or scaled screen: the offscreen platform's one screen has the size and
// scale that QUORLIN_TEST_SCREEN gives ("1280x800@2" is 1280 by 800 pixels shown at twice the
// size, as QT_SCALE_FACTOR=2 gives), 800x480@2 when it is not set. No window may open larger than
// the screen's available area, and each lays out the size it gets.

#include "main_window/main_window_fixture.h"
#include "platform/qt_ui_services.h"
#include "platform/twips.h"
#include "support/when_shown.h"
#include "tables/export_options_dialog.h"
#include "tables/table_viewer.h"

#include <QFile>
#include <QFileDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>

#include <vector>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::MainWindowFixture;

QRect available_area(const QWidget& window) {
    return window.screen()->availableGeometry();
}

// The frame as the window system places it, in the screen's coordinates.
QRect frame_of(const QWidget& window) {
    return window.frameGeometry();
}

using SmallScreen = MainWindowFixture;

TEST_F(SmallScreen, TheMainWindowFitsAndItsLayoutHasTheClientAreaItGot) {
    show_form();
    const QRect area = available_area(main_window());
    ASSERT_LT(area.height(), 480) << "the screen is not small: the window would fit anyway";
    EXPECT_TRUE(area.contains(frame_of(main_window())))
        << frame_of(main_window()).width() << "x" << frame_of(main_window()).height() << " on "
        << area.width() << "x" << area.height();

    // Show, the selector and the progress bar lie inside the client area, and so does the
    // centred button row where the client area is wider than the row (6210 twips); the progress
    // bar ends 120 twips above the bottom edge, as the layout puts it for this client area.
    auto* client = find<QWidget>("client");
    std::vector<const char*> inside{"show_button", "table_selector", "progress_bar"};
    if (twips::from_pixels(client->width()) >= 6210) {
        inside.insert(inside.end(), {"start_button", "stop_button", "pause_button",
                                     "clear_log_button", "reset_button", "ignore_content_box"});
    }
    for (const char* name : inside) {
        auto* control = find<QWidget>(name);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(client->rect().contains(control->geometry())) << name;
    }
    const double h = twips::from_pixels(client->height());
    ASSERT_GE(h, 1455 + 615 + 315 + 255 + 480) << "too small for the log frame's rule";
    EXPECT_NEAR(find<QProgressBar>("progress_bar")->geometry().bottom() + 1,
                twips::to_pixels(h - 120), 1.0);
}

TEST_F(SmallScreen, TheViewerAndTheOptionsDialogFit) {
    for (int i = 1; i <= 3; ++i) {
        add_entry(QStringLiteral("\\f%1&%1").arg(i), state_.only_left);
    }
    TableContext ctx{state_,   ui_, nullptr, [](const QString&) {}, [] { return QString(); },
                     QString()};
    TableViewer viewer(ctx);
    ASSERT_TRUE(viewer.load(0));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_TRUE(available_area(viewer).contains(frame_of(viewer)));
    // The viewer's layout ran for the smaller window: Close in its bottom right corner.
    EXPECT_TRUE(viewer.rect().contains(viewer.close_button()->geometry()));
    EXPECT_TRUE(viewer.rect().contains(viewer.grid()->geometry()));

    ExportOptionsDialog options(state_);
    options.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
    EXPECT_TRUE(available_area(options).contains(frame_of(options)));
}

TEST_F(SmallScreen, TheSaveDialogFits) {
    QtUiServices qt_ui;
    bool checked = false;
    testing::when_shown<QFileDialog>([&](QFileDialog& dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(available_area(dialog).contains(frame_of(dialog)))
            << frame_of(dialog).width() << "x" << frame_of(dialog).height();
        checked = true;
        dialog.reject();
    });
    qt_ui.file_dialog().title = QStringLiteral("Save");
    EXPECT_FALSE(qt_ui.show_save_dialog());
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace quorlin

int main(int argc, char** argv) {
    QByteArray screen = qgetenv("QUORLIN_TEST_SCREEN");
    if (screen.isEmpty()) {
        screen = "800x480@2";
    }
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@([0-9.]+)$"))
            .match(QString::fromLatin1(screen));
    if (!match.hasMatch()) {
        fprintf(stderr, "QUORLIN_TEST_SCREEN must read WIDTHxHEIGHT@SCALE\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        return 2;
    }
    file.write(QStringLiteral("{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, "
                              "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                              "\"logicalBaseDpi\": 96, \"dpr\": 1}]}\n")
                   .arg(match.captured(1), match.captured(2))
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", match.captured(3).toLatin1());
    // No test may touch the user's own settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
