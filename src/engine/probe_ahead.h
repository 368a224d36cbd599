#pragma once

#include "engine/file_pool.h"
#include "engine/file_probes.h"
#include "platform/file_system.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace quorlin {

// What the main loop asks the file system about one left path.
struct PairJob {
    QString left_path;
    QString right_path;    // empty when the path is not on the right
    bool compare = false;  // the pair's bytes are compared (the path is on both sides)
};

// What the file system told about one left path, taken the way one step of the main loop takes it:
// the left file once (opened when the bytes are to be compared), then, when the path is on both
// sides and the left file exists, the right file once the same way. When the two files are to
// be compared, are open and are of one length no greater than the block size, both are read and
// compared in one block. The handles are closed before the probe is handed on.
struct PairProbe {
    PairJob job;
    ProbedFile left;
    ProbedFile right;
    std::optional<BlockProbe> whole;
};

// Probes the pair of job as described above; buffers hold the block.
PairProbe probe_pair(const FileSystem& fs, PairJob job, qint64 block_size, ContentBuffers& buffers);

// Takes the probes of the main loop's next steps on helpers of file_pool() while the loop is busy
// with the current one, and hands them out in the order the jobs came in. The loop stays the only
// one that logs, tables or touches the window: the helpers only ask the file system and compare
// bytes.
//
// A probe is what the files were at the moment it was taken, a few steps before its step. That
// moment must not come before anything the user may have done meanwhile: the loop drops every
// probe taken ahead (clear) whenever something held the run (run_holds).
//
// Memory stays bounded by the jobs queued, and each helper keeps two buffers of at most one block.
class ProbeAhead {
public:
    // helpers 0 takes every probe in take() itself.
    ProbeAhead(const FileSystem& fs, qint64 block_size, int helpers);
    ~ProbeAhead();
    ProbeAhead(const ProbeAhead&) = delete;
    ProbeAhead& operator=(const ProbeAhead&) = delete;

    // Queues the jobs of the next steps, in their order.
    void push(std::vector<PairJob>& jobs);
    // Jobs pushed and not yet taken.
    std::size_t queued() const { return queued_; }
    // The probe of the oldest job queued; there must be one. While a helper is still at it,
    // take() takes later jobs that no helper has begun itself rather than wait.
    PairProbe take();
    // Forgets every queued job and every probe taken ahead; a helper that is at some of them
    // is waited for, so nothing taken before the call is handed out after it.
    void clear();
    // Returns once the probe of every queued job has been taken (by the helpers; with none, here),
    // for a test that needs the helpers ahead of the loop.
    void wait_ahead();

private:
    using Batch = PoolTask<std::vector<PairProbe>>;

    // How many jobs one task of the pool probes: few tasks, so that the pool's lock and the
    // wake-ups of its threads cost the loop little.
    static constexpr std::size_t kBatch = 32;

    const FileSystem& fs_;
    const qint64 block_size_;
    const int helpers_;
    std::deque<Batch> batches_;    // the queued jobs, oldest first
    std::deque<PairProbe> ready_;  // probes of the front batch not yet handed out
    std::size_t queued_ = 0;
};

}  // namespace quorlin
