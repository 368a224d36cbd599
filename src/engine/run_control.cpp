#include "engine/run_control.h"

namespace quorlin {

bool pause_gate(RunContext& ctx) { return ctx.state.stop_requested; }

void pause_resume(RunContext& ctx) { (void)ctx; }

void stop_run(RunContext& ctx) { (void)ctx; }

}  // namespace quorlin
