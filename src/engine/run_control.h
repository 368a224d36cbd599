#pragma once

#include "engine/comparison_run.h"

namespace quorlin {

// Yields to the event pump, holds the run while it is paused, and reports whether the caller must
// stop.
bool pause_gate(RunContext& ctx);

// The Click of the Pause/Resume button.
void pause_resume(RunContext& ctx);

// The Click of the Stop button.
void stop_run(RunContext& ctx);

}  // namespace quorlin
