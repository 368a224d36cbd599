#include "engine/step_probes.h"

#include "engine/run_control.h"

#include <algorithm>
#include <utility>

namespace quorlin {

namespace {

// How many steps ahead of the main loop the file probes are taken.
constexpr qsizetype kProbeWindow = 4096;

}  // namespace

StepProbes::StepProbes(RunContext& ctx, const PathIndex& right_index)
    : ctx_(ctx),
      right_index_(right_index),
      ahead_(ctx.state.file_system, ctx.block_size, ctx.helpers),
      paths_(std::make_shared<const SlotPaths>(
          SlotPaths{ctx.state.left_root, ctx.state.right_root, ctx.state.left_files.store()})),
      holds_(run_holds(ctx)) {}

PairProbe StepProbes::take(qsizetype i) {
    if (run_holds(ctx_) != holds_) {
        holds_ = run_holds(ctx_);
        ahead_.clear();
        queued_to_ = i - 1;
    }
    // Looking paths up and reading the box show nowhere, so they may come before the step's
    // existence test.
    const bool ignore_content = ctx_.view.ignore_content();
    // Jobs go in half a window at a time, so the helpers get batches of some size.
    const qsizetype queued = queued_to_ - (i - 1);  // the jobs of slots i to queued_to_
    const qsizetype bound = ctx_.state.left_files.last();
    if (queued <= 0 || (queued_to_ < bound && queued <= kProbeWindow / 2)) {
        queue(std::min(bound, i - 1 + kProbeWindow), ignore_content);
    }
    PairProbe probe = ahead_.take();
    const bool compare = !probe.job.right_path.isEmpty() && !ignore_content;
    if (probe.job.compare != compare) {
        // The box changed since the job was queued.
        PairJob job = std::move(probe.job);
        job.compare = compare;
        probe = probe_pair(ctx_.state.file_system, std::move(job), ctx_.block_size, buffers_);
    }
    return probe;
}

void StepProbes::queue(qsizetype last, bool ignore_content) {
    const CompareState& state = ctx_.state;
    for (qsizetype j = queued_to_ + 1; j <= last; ++j) {
        const bool in_right = right_index_.contains(state.left_files, j, right_hint_);
        // The paths are built by whoever probes the job, mostly a helper.
        jobs_.push_back(PairJob{QString(), QString(), in_right && !ignore_content, j, in_right});
    }
    ahead_.push(jobs_, paths_);
    queued_to_ = last;
}

}  // namespace quorlin
