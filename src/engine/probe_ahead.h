#pragma once

#include "engine/file_probes.h"
#include "platform/file_system.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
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

// Takes the probes of the main loop's next steps on helper threads while the loop is busy with the
// current one, and hands them out in the order the jobs came in. The loop stays the only one that
// logs, tables or touches the window: the helpers only ask the file system and compare bytes.
//
// A probe is what the files were at the moment it was taken, a few steps before its step. That
// moment must not come before anything the user may have done meanwhile: the loop drops every
// probe taken ahead (clear) whenever the event pump has held it (UiServices::holds).
//
// Memory stays bounded: at most `window` jobs are queued, and each helper keeps two buffers of at
// most one block.
class ProbeAhead {
public:
    // threads 0 takes every probe in take() itself.
    ProbeAhead(const FileSystem& fs, qint64 block_size, int threads);
    ~ProbeAhead();
    ProbeAhead(const ProbeAhead&) = delete;
    ProbeAhead& operator=(const ProbeAhead&) = delete;

    // The helpers for this machine: one core stays with the window.
    static int default_threads();

    // Queues the jobs of the next steps, in their order.
    void push(std::vector<PairJob>& jobs);
    // Jobs pushed and not yet taken.
    std::size_t queued() const;
    // The probe of the oldest job queued; there must be one. While its helper is still at it,
    // take() takes the next jobs that no helper has begun itself rather than wait; it waits only
    // when every queued job has been begun.
    PairProbe take();
    // Forgets every queued job and every probe taken ahead; a probe a helper is taking now is
    // thrown away when it is done.
    void clear();

private:
    enum class SlotState { Queued, Running, Done };
    struct Slot {
        PairJob job;
        SlotState state = SlotState::Queued;
        PairProbe probe;
    };

    // How many jobs a helper begins at a time: the lock is taken twice per batch, not per job.
    static constexpr std::uint64_t kBatch = 8;

    void helper();
    Slot* slot_of(std::uint64_t sequence);
    // Moves the probes done at the front of the queue to ready_; false when there is none.
    bool hand_over_done();

    const FileSystem& fs_;
    const qint64 block_size_;
    ContentBuffers own_buffers_;  // for the probes take() takes itself

    mutable std::mutex mutex_;
    std::condition_variable work_;      // a job was queued, or the helpers are to end
    std::condition_variable done_;      // the probe take() waits for is done
    std::deque<PairProbe> ready_;       // probes handed over to take(), oldest first; take()'s own
    std::deque<Slot> slots_;            // the queued jobs, oldest first
    std::uint64_t first_ = 0;           // the sequence number of slots_.front()
    std::uint64_t next_ = 0;            // the sequence number of the next job a helper begins
    bool waiting_ = false;              // take() waits for the front slot
    int idle_ = 0;                      // helpers waiting for work
    std::atomic<bool> ending_ = false;  // set under the lock; read without it between jobs
    std::vector<std::thread> helpers_;
};

}  // namespace quorlin
