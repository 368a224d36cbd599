#pragma once

#include "engine/file_comparison.h"
#include "engine/file_pool.h"
#include "engine/path_index.h"
#include "engine/path_store.h"
#include "platform/file_system.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quorlin {

// Where the jobs find their files: the job at position k of the order of the steps is slot k of
// the store (the left list). Its left file is the slot's path under the left root and, when
// right_index holds the path, its right file the same path under the right root.
struct SlotPaths {
    QString left_root;
    QString right_root;
    std::shared_ptr<const PathStore> store;  // kept, so that the paths outlive their list
    const PathIndex* right_index = nullptr;  // null: no path is on the right
};

// What the main loop asks the file system about one left path.
struct PairJob {
    qsizetype slot = 0;
    bool on_right = false;  // the slot's path is on the right as well
    bool compare = false;   // the pair's bytes are compared (the path is on both sides)
};

// What the file system told about one left path, taken the way one step of the main loop takes it:
// the left file once (opened when the bytes are to be compared), then, when the path is on both
// sides and the left file exists, the right file once the same way. When the two files are to
// be compared, are open and are of one length no greater than the block size, both are read and
// compared in one block. The handles are closed before the probe is handed on.
//
// A probe carries no path: the files' paths are built and freed by whoever probes the job, mostly
// a helper, and the step that needs them (for a note or a comparison) names its files itself
// (name_files). Memory a helper took and the loop freed would cost the loop a lock of the
// helper's heap for every path.
struct PairProbe {
    PairJob job;
    ProbedFile left;
    ProbedFile right;
    std::optional<BlockProbe> whole;
};

// The folders that the probes of one batch hold on each side: consecutive jobs mostly name files
// of one folder, which is then looked up once for all of them.
struct PairFolders {
    // One side: the folder of the jobs' paths under its root, ending in its separator, made once
    // for the files of one folder, and whether it is made.
    struct Side {
        FileSystem::FolderCache cache;
        QString folder;
        bool has = false;
    };
    Side left;
    Side right;
    // The store's number of the folder the sides hold.
    std::uint32_t folder_number = 0;
};

// The job at position k; compare tells whether the pairs' bytes are compared. hint, the same for
// a walk over positions in order, makes the walk quicker.
PairJob job_at(const SlotPaths& paths, qsizetype k, bool compare, PathIndex::Hint& hint);
// Probes the pair of job as described above; buffers hold the block. folders, when given, holds
// the folders of the jobs probed before this one in the same batch.
PairProbe probe_pair(const FileSystem& fs, const SlotPaths& paths, const PairJob& job,
                     qint64 block_size, ContentBuffers& buffers, PairFolders* folders = nullptr);
// Gives the probe's files their paths, which the probe leaves empty: the left file's, and the
// right file's when the job's path is on the right.
void name_files(const SlotPaths& paths, PairProbe& probe);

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
    // How many jobs are queued ahead of the one taken next: enough that helpers woken late on a
    // busy machine are still ahead of the loop.
    //
    // Buys: size-200k 0.27 s against 0.35 s, content-200k 0.49 s against 0.60 s with a window of
    // 1024 (bench/run size-200k and content-200k, 4 cores); cold, 1.29 s against 1.39 s and 4.66 s
    // against 6.28 s. A window of 16384 bought less than a tenth more: content-200k 4.64 s against
    // 4.97 s cold, nothing warm or on size-200k.
    static constexpr qsizetype kWindow = 4096;

    // The jobs find their files in paths. helpers 0 takes every probe in take() itself.
    ProbeAhead(const FileSystem& fs, SlotPaths paths, qint64 block_size, int helpers,
               qsizetype window = kWindow);
    ~ProbeAhead();
    ProbeAhead(const ProbeAhead&) = delete;
    ProbeAhead& operator=(const ProbeAhead&) = delete;

    const SlotPaths& paths() const { return paths_; }
    // Queues the jobs of positions first to last, after those queued; compare tells whether the
    // bytes of the pairs are compared. Whoever probes a job finds out whether its path is on the
    // right, mostly a helper.
    void push(qsizetype first, qsizetype last, bool compare);
    // Keeps the jobs after position next, the next one to be taken, queued up to a window ahead
    // and not beyond last: with nothing queued the queue begins at next, and once at most half a
    // window is queued the positions after it go in, so that the helpers get batches of some size.
    // Until a task has told how long its jobs took, each push queues at most kBatch jobs.
    void queue_ahead(qsizetype next, qsizetype last, bool compare);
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

    // How many jobs one task of the pool probes, at most: few tasks, so that the pool's lock and
    // the wake-ups of its threads cost the loop little. Where calls are slow to answer (a network
    // share) fewer jobs make a task, so that many are in flight at once: a task is then about
    // kBatchNs of work, by the time the jobs of earlier tasks took. Before any task has told its
    // time, the first jobs queued go in tasks of kFirstBatch, and no more than kBatch of them.
    static constexpr std::size_t kBatch = 128;
    static constexpr std::size_t kFirstBatch = 4;
    static constexpr std::int64_t kBatchNs = 2'000'000;
    // The jobs of one task by the time a job took lately (job_ns_): 1 to kBatch, or kFirstBatch.
    std::size_t batch_jobs() const;

    const FileSystem& fs_;
    const SlotPaths paths_;
    const qint64 block_size_;
    const int helpers_;
    const qsizetype window_;
    std::deque<Batch> batches_;  // the queued jobs, oldest first
    // The probes of the front batch, handed out from next_ on.
    std::vector<PairProbe> ready_;
    std::size_t next_ = 0;
    std::size_t queued_ = 0;
    qsizetype end_ = 0;  // the position after the last one queued
    // The wall time one job of a task took lately, in nanoseconds; 0 before any task ended. Tasks
    // set it wherever they run.
    std::shared_ptr<std::atomic<std::int64_t>> job_ns_ =
        std::make_shared<std::atomic<std::int64_t>>(0);
};

}  // namespace quorlin
