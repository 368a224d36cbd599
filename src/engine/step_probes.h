#pragma once

#include "engine/path_index.h"
#include "engine/probe_ahead.h"
#include "engine/run_context.h"

#include <cstdint>
#include <memory>
#include <vector>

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
    // Queues the jobs of the slots after queued_to_ up to last.
    void queue(qsizetype last, bool ignore_content);

    RunContext& ctx_;
    const PathIndex& right_index_;
    PathIndex::Hint right_hint_;
    ProbeAhead ahead_;
    std::vector<PairJob> jobs_;
    std::shared_ptr<const SlotPaths> paths_;  // where the queued jobs find their paths
    qsizetype queued_to_ = 0;                 // the last slot whose job is queued
    std::uint64_t holds_;
    ContentBuffers buffers_;  // for a probe taken again here
};

}  // namespace quorlin
