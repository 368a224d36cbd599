/*
 * Checks how pausing, resuming and stopping act on a run at pause_gate. A test scripts an action
 * for a numbered pump of the UI services and then calls the gate, whose pumps run the action as a
 * user's click would. The gate returns true when the run must end; the tests compare that with the
 * pump modes, the log, the pause caption and the flags in the fixture's shared state. The actions
 * have to be scripted before the gate is called.
 */
#include "engine/run_control.h"

#include "run_fixture.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::RunFixture;

const QString kPaused = QStringLiteral("Comparing paused.");
const QString kResumed = QStringLiteral("Comparing resumed.");

class RunControl : public RunFixture {
protected:
    RunControl() { state.running = true; }
};

TEST_F(RunControl, GatePassesWithOneCheapYield) {
    EXPECT_FALSE(pause_gate(ctx));
    EXPECT_EQ(ui.pump_modes(), std::vector<PumpMode>{PumpMode::Poll});
    EXPECT_TRUE(view.log.isEmpty());
}

TEST_F(RunControl, PauseThenResumeInTheSameYieldNeverHolds) {
    ui.at_pump(1, [this] {
        pause_resume(ctx);
        EXPECT_EQ(view.pause_caption, QStringLiteral("R&esume"));
        pause_resume(ctx);
    });
    EXPECT_FALSE(pause_gate(ctx));
    // The paused notice waits until a gate really holds; the resume is logged even when nothing
    // was held.
    EXPECT_EQ(view.log, QStringList({kResumed}));
    EXPECT_EQ(view.pause_caption, QStringLiteral("&Pause"));
    EXPECT_EQ(ui.pump_count(), 1);
}

TEST_F(RunControl, HeldPauseSleepsAndLogsEachPauseOnce) {
    ui.at_pump(1, [this] { pause_resume(ctx); });
    ui.at_pump(30, [this] { pause_resume(ctx); });
    EXPECT_FALSE(pause_gate(ctx));
    EXPECT_EQ(view.log, QStringList({kPaused, kResumed}));
    // Pump 1 polls and takes the pause; pumps 2 to 30 wait, and the resume in the 30th ends the
    // hold: one Poll, then 29 WaitForEvent.
    std::vector<PumpMode> modes(30, PumpMode::WaitForEvent);
    modes[0] = PumpMode::Poll;
    EXPECT_EQ(ui.pump_modes(), modes);
    EXPECT_FALSE(state.paused);

    // A second pause is a new pause with a notice of its own.
    ui.clear_records();
    // Pump numbers run on after clear_records: the first gate used 30, so this gate polls in the
    // 31st.
    ui.at_pump(31, [this] { pause_resume(ctx); });
    ui.at_pump(33, [this] { pause_resume(ctx); });
    EXPECT_FALSE(pause_gate(ctx));
    EXPECT_EQ(view.log, QStringList({kPaused, kResumed, kPaused, kResumed}));
}

TEST_F(RunControl, StopWhilePausedEndsTheHold) {
    ui.at_pump(1, [this] { pause_resume(ctx); });
    ui.at_pump(4, [this] { stop_run(ctx); });
    EXPECT_TRUE(pause_gate(ctx));
    // The gate's caller logs the stop; the gate only reports it.
    EXPECT_EQ(view.log, QStringList({kPaused}));
    EXPECT_EQ(view.pause_caption, QStringLiteral("&Pause"));
    EXPECT_TRUE(state.paused);
    EXPECT_TRUE(state.stop_requested);
    // Every later gate reports the stop too.
    EXPECT_TRUE(pause_gate(ctx));
}

TEST_F(RunControl, ResetOrClosingWhileHeldReleasesTheRunWithoutALine) {
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "reset");
        state.running = true;
        view.is_closing = false;
        view.log.clear();
        ui.clear_records();
        // Taken before the gate, since the reset must make this generation out of date.
        const std::uint64_t generation = state.generation;
        ui.from_pump(ui.pump_count() + 1, [this] {
            pause_resume(ctx);
            return true;
        });
        ui.from_pump(ui.pump_count() + 3, [this, closing] {
            if (closing) {
                view.is_closing = true;
            } else {
                reset();
            }
            return true;
        });
        EXPECT_TRUE(pause_gate(ctx));
        EXPECT_FALSE(run_is_current(ctx, generation));
        EXPECT_EQ(view.log, QStringList({kPaused}));
        EXPECT_FALSE(state.stop_requested);
        // Left set, the flag would turn the next pass's pause_resume into a resume.
        state.paused = false;
    }
}

TEST_F(RunControl, PauseAndStopOutsideARunChangeNothing) {
    state.running = false;
    pause_resume(ctx);
    stop_run(ctx);
    EXPECT_FALSE(state.paused);
    EXPECT_FALSE(state.stop_requested);
    EXPECT_TRUE(view.calls.isEmpty());
}

}  // namespace
}  // namespace quorlin
