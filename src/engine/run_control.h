#pragma once

#include "engine/run_context.h"

#include <cstdint>

namespace quorlin {

// Yields to the event pump, holds the run while it is paused, and reports whether the caller must
// stop. It also answers true when the run can no longer go on as itself: the state was reset under
// it (perhaps for a newer run) or the window began to close. A caller tells these cases from a
// stop with run_is_current() and leaves them without another line.
bool pause_gate(RunContext& ctx);

// How many times so far something held the run: a wait of its paused gate, or a box, a dialog, a
// modal window or another nested event loop such as a context menu (UiServices::holds). While the
// run is held the user may change any file, so whatever was read ahead of the run's steps is
// dropped once this count has moved; between two holds the files are taken to stay as they were
// read.
std::uint64_t run_holds(const RunContext& ctx);

// True while the run that started when the state had this generation may go on: nobody has reset
// the state since, and the window is not closing.
bool run_is_current(const RunContext& ctx, std::uint64_t generation);

// The Click of the Pause/Resume button.
void pause_resume(RunContext& ctx);

// The Click of the Stop button.
void stop_run(RunContext& ctx);

}  // namespace quorlin
