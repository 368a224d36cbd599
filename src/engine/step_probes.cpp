#include "engine/step_probes.h"

#include "engine/run_control.h"

namespace quorlin {

StepProbes::StepProbes(RunContext& ctx, const PathIndex& right_index)
    : ctx_(ctx),
      ahead_(ctx.state.file_system,
             SlotPaths{ctx.state.left_root, ctx.state.right_root, ctx.state.left_files.store(),
                       &right_index},
             ctx.block_size, ctx.helpers),
      last_(ctx.state.left_files.last()),
      holds_(run_holds(ctx)) {}

PairProbe StepProbes::take(qsizetype i) {
    if (run_holds(ctx_) != holds_) {
        holds_ = run_holds(ctx_);
        ahead_.clear();
    }
    // Looking paths up and reading the box show nowhere, so they may come before the step's
    // existence test.
    const bool ignore_content = ctx_.view.ignore_content();
    ahead_.queue_ahead(i, last_, !ignore_content);
    PairProbe probe = ahead_.take();
    const bool compare = probe.job.on_right && !ignore_content;
    if (probe.job.compare != compare) {
        // The box changed since the job was queued.
        PairJob job = probe.job;
        job.compare = compare;
        probe = probe_pair(ctx_.state.file_system, ahead_.paths(), job, ctx_.block_size, buffers_);
    }
    return probe;
}

}  // namespace quorlin
