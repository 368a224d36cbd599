// The UI services of a run without a window: a real SIGINT reaches the run at its next poll (not
// during a scan's repaint), once; the default comes back for the next one; boxes and dialogs are
// answered without waiting.

#include "cli/console_ui_services.h"
#include "support/qt_printers.h"

#include <csignal>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

void (*sigint_disposition())(int) {
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
}

// Each case starts from the default disposition, whatever the test runner was started with (a
// background job starts with SIGINT ignored), and leaves the runner's as it found it.
class ConsoleInterrupts : public ::testing::Test {
protected:
    void SetUp() override { before_ = std::signal(SIGINT, SIG_DFL); }
    void TearDown() override { std::signal(SIGINT, before_); }

    void (*before_)(int) = SIG_DFL;
};

TEST_F(ConsoleInterrupts, AnInterruptReachesThePollOnceAndTheNextOneIsTheDefault) {
    ConsoleUiServices ui;
    int stops = 0;
    ui.catch_interrupts([&stops] { ++stops; });
    ui.pump(PumpMode::Poll);
    EXPECT_EQ(stops, 0);
    EXPECT_FALSE(ui.interrupted());

    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(ui.interrupted());
    // A second Ctrl+C would end the program as it does without a handler.
    EXPECT_EQ(sigint_disposition(), SIG_DFL);
    // The scans' repaints take it as well, so that a stop ends them at once.
    ui.pump(PumpMode::PaintOnly);
    EXPECT_EQ(stops, 1);
    ui.pump(PumpMode::Poll);
    ui.pump(PumpMode::PaintOnly);
    ui.pump(PumpMode::WaitForEvent);
    EXPECT_EQ(stops, 1);
}

TEST_F(ConsoleInterrupts, ReleasingPutsTheDefaultBackAndAnIgnoredInterruptStaysIgnored) {
    {
        ConsoleUiServices ui;
        ui.catch_interrupts([] {});
        EXPECT_NE(sigint_disposition(), SIG_DFL);
        ui.release_interrupts();
        EXPECT_EQ(sigint_disposition(), SIG_DFL);
    }
    {
        ConsoleUiServices ui;
        ui.catch_interrupts([] {});
    }
    EXPECT_EQ(sigint_disposition(), SIG_DFL);

    std::signal(SIGINT, SIG_IGN);
    {
        ConsoleUiServices ui;
        int stops = 0;
        ui.catch_interrupts([&stops] { ++stops; });
        EXPECT_EQ(sigint_disposition(), SIG_IGN);
        ASSERT_EQ(std::raise(SIGINT), 0);
        ui.pump(PumpMode::Poll);
        EXPECT_EQ(stops, 0);
    }
    EXPECT_EQ(sigint_disposition(), SIG_IGN);
}

TEST(ConsoleUiServices, BoxesAndDialogsAreAnsweredAtOnce) {
    ConsoleUiServices ui;
    EXPECT_EQ(ui.message_box(QStringLiteral("Left dir does not exist."), MessageButtons::Ok,
                             MessageIcon::Error, QStringLiteral("Error")),
              MessageResult::Ok);
    EXPECT_EQ(ui.message_box(QStringLiteral("f exists. Overwrite?"), MessageButtons::YesNoCancel,
                             MessageIcon::None, QString()),
              MessageResult::Yes);
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].text, QStringLiteral("Left dir does not exist."));
    EXPECT_EQ(ui.boxes()[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.boxes()[1].title, QStringLiteral("quorlin"));
    ui.clear_boxes();
    EXPECT_TRUE(ui.boxes().empty());

    ui.file_dialog().file_name = QStringLiteral("/kept");
    EXPECT_FALSE(ui.show_save_dialog());
    EXPECT_EQ(ui.file_dialog().file_name, QStringLiteral("/kept"));
    ui.set_dialog_answer(QStringLiteral("/tmp/out.txt"));
    EXPECT_TRUE(ui.show_save_dialog());
    EXPECT_EQ(ui.file_dialog().file_name, QStringLiteral("/tmp/out.txt"));
}

}  // namespace
}  // namespace quorlin
