#pragma once

#include "engine/run_context.h"

namespace quorlin {

// Start: checks the folder boxes, then compares the two trees to the end (or to a stop), yielding
// to the event pump at every gate. Returns when the run has ended. A run whose state is reset
// under it, or whose window begins to close, leaves at its next yield without another line; a
// newer run started meanwhile has then already ended, and its results stay as they are.
void run_comparison(RunContext& ctx);

}  // namespace quorlin
