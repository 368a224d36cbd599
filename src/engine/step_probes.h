#pragma once

#include "engine/path_index.h"
#include "engine/probe_ahead.h"
#include "engine/run_context.h"

#include <cstdint>

namespace quorlin {

// The probes of the main loop's steps. Helpers take them ahead of the loop, which still decides
// what every step logs and tables, in the order of the list. Probes taken before something held
// the run (a paused gate, a box, a dialog: run_holds) are taken again: the user may have changed
// the files meanwhile.
class StepProbes {
public:
    StepProbes(RunContext& ctx, const PathIndex& right_index);

    // The probe of slot i of the left list, as its step takes it now. Steps come in order.
    PairProbe take(qsizetype i);
    // Returns once every probe queued so far has been taken, for a test that needs the helpers
    // ahead of the loop.
    void wait_ahead() { ahead_.wait_ahead(); }

private:
    RunContext& ctx_;
    ProbeAhead ahead_;
    const qsizetype last_;  // the last slot of the left list
    std::uint64_t holds_;
    ContentBuffers buffers_;  // for a probe taken again here
};

}  // namespace quorlin
