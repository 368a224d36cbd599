#include "engine/run_control.h"

namespace quorlin {

bool run_is_current(const RunContext& ctx, std::uint64_t generation) {
    return ctx.state.generation == generation && !ctx.view.closing();
}

std::uint64_t run_holds(const RunContext& ctx) {
    return ctx.gate_waits + ctx.ui.holds();
}

bool pause_gate(RunContext& ctx) {
    CompareState& state = ctx.state;
    const std::uint64_t generation = state.generation;
    ctx.ui.pump(PumpMode::Poll);
    if (!run_is_current(ctx, generation)) {
        return true;
    }
    while (state.paused) {
        if (state.stop_requested) {
            return true;
        }
        if (state.pause_notice) {
            ctx.view.update_log(QStringLiteral("Comparing paused."));
            state.pause_notice = false;
        }
        // A paused run sleeps until the next event instead of spinning.
        ctx.ui.pump(PumpMode::WaitForEvent);
        ++ctx.gate_waits;
        if (!run_is_current(ctx, generation)) {
            return true;
        }
    }
    return state.stop_requested;
}

void pause_resume(RunContext& ctx) {
    CompareState& state = ctx.state;
    if (!state.running) {
        return;
    }
    if (!state.paused) {
        // The gate logs the notice when it first holds the run.
        state.paused = true;
        state.pause_notice = true;
        ctx.view.set_pause_caption(QStringLiteral("R&esume"));
    } else {
        ctx.view.update_log(QStringLiteral("Comparing resumed."));
        state.paused = false;
        ctx.view.set_pause_caption(QStringLiteral("&Pause"));
    }
}

void stop_run(RunContext& ctx) {
    CompareState& state = ctx.state;
    if (!state.running) {
        return;
    }
    // paused stays as it is: a gate that holds the run sees the stop on its next pass.
    state.stop_requested = true;
    ctx.view.set_pause_caption(QStringLiteral("&Pause"));
}

}  // namespace quorlin
