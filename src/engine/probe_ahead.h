#pragma once

#include "engine/file_pool.h"
#include "engine/file_probes.h"
#include "engine/path_store.h"
#include "platform/file_system.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quorlin {

// What the main loop asks the file system about one left path.
struct PairJob {
    QString left_path;
    QString right_path;    // empty when the path is not on the right
    bool compare = false;  // the pair's bytes are compared (the path is on both sides)
    // A job may name its path by slot instead: whoever probes it builds both paths from the
    // roots and the slot's relative path (SlotPaths), so that the loop that queues it need not.
    qsizetype slot = 0;
    bool on_right = false;  // the slot's path is on the right as well
};

// The roots and the relative paths that the jobs of one push name by slot.
struct SlotPaths {
    QString left_root;
    QString right_root;
    std::shared_ptr<const PathStore> store;  // kept, so that the paths outlive their list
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

    // Queues the jobs of the next steps, in their order; jobs named by slot find their paths in
    // paths.
    void push(std::vector<PairJob>& jobs, std::shared_ptr<const SlotPaths> paths = nullptr);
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
    static constexpr std::size_t kBatch = 128;

    const FileSystem& fs_;
    const qint64 block_size_;
    const int helpers_;
    std::deque<Batch> batches_;    // the queued jobs, oldest first
    std::deque<PairProbe> ready_;  // probes of the front batch not yet handed out
    std::size_t queued_ = 0;
};

}  // namespace quorlin
