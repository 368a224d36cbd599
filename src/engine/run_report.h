#pragma once

#include "engine/run_context.h"

namespace quorlin {

// The summary at the normal end of a run: "Done." and the report of the five counts in the log,
// then the same report in the "Report" box. Returns when the box has been closed.
void write_report(RunContext& ctx);

}  // namespace quorlin
