#include "engine/probe_ahead.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

namespace quorlin {

namespace {

// One side's file of job under root: through the folder side holds when there is one (made only
// when it is not made yet), else by its whole path.
ProbedFile probe_side(const FileSystem& fs, const QString& root, const PairJob& job,
                      const PathStore::Pieces& relative, PairFolders::Side* side) {
    if (side == nullptr) {
        const QString path = joined_path(root, relative);
        ProbedFile file = job.compare ? open_file(fs, path) : probe_file(fs, path);
        file.path = QString();
        return file;
    }
    if (!side->has) {
        side->folder.clear();
        side->folder.reserve(root.size() + relative.folder.size());
        side->folder += root;
        side->folder += relative.folder;
        side->has = true;
    }
    return job.compare ? open_file(fs, side->folder, relative.name, side->cache)
                       : probe_file(fs, side->folder, relative.name, side->cache);
}

}  // namespace

PairProbe probe_pair(const FileSystem& fs, const SlotPaths& paths, const PairJob& job,
                     qint64 block_size, ContentBuffers& buffers, PairFolders* folders) {
    PairProbe probe;
    probe.job = job;
    const PathStore& store = *paths.store;
    const PathStore::Pieces relative = store.pieces(job.slot);
    if (folders != nullptr) {
        // Files of one folder come one after another: their folder's paths are made once.
        const std::uint32_t number = store.folder_number(job.slot);
        if (number != folders->folder_number) {
            folders->folder_number = number;
            folders->left.has = false;
            folders->right.has = false;
        }
    }
    probe.left = probe_side(fs, paths.left_root, job, relative,
                            folders != nullptr ? &folders->left : nullptr);
    if (!job.on_right || !probe.left.exists()) {
        return probe;
    }
    probe.right = probe_side(fs, paths.right_root, job, relative,
                             folders != nullptr ? &folders->right : nullptr);
    FileSystem::Reader& left = probe.left.reader;
    FileSystem::Reader& right = probe.right.reader;
    if (job.compare && left.is_open() && right.is_open()) {
        const qint64 length = left.length();
        if (length == right.length() && length <= std::max<qint64>(block_size, 1)) {
            if (length == 0) {
                probe.whole = BlockProbe{};  // nothing to read: two empty files match
            } else if (buffers.reserve(length)) {
                probe.whole = read_block(left, right, buffers.left(), buffers.right(), length);
            }
        }
    }
    // A probe keeps no handle: however many wait for their step, they hold no descriptors, a
    // longer file is opened again by its comparison, which then sees what it holds by that time,
    // and no handle of a helper's own table of open files reaches the thread that takes the probe.
    left = FileSystem::Reader();
    right = FileSystem::Reader();
    return probe;
}

PairJob job_at(const SlotPaths& paths, qsizetype k, bool compare, PathIndex::Hint& hint) {
    PairJob job;
    job.slot = k;
    job.on_right = paths.right_index != nullptr &&
                   paths.right_index->contains(paths.store.get(), job.slot, hint);
    job.compare = job.on_right && compare;
    return job;
}

void name_files(const SlotPaths& paths, PairProbe& probe) {
    const PathStore::Pieces relative = paths.store->pieces(probe.job.slot);
    probe.left.path = joined_path(paths.left_root, relative);
    if (probe.job.on_right) {
        probe.right.path = joined_path(paths.right_root, relative);
    }
}

ProbeAhead::ProbeAhead(const FileSystem& fs, SlotPaths paths, qint64 block_size, int helpers,
                       qsizetype window)
    : fs_(fs),
      paths_(std::move(paths)),
      block_size_(block_size),
      helpers_(std::max(helpers, 0)),
      window_(std::max<qsizetype>(window, 2)) {}

ProbeAhead::~ProbeAhead() {
    clear();
}

void ProbeAhead::push(qsizetype first, qsizetype last, bool compare) {
    if (last < first) {
        return;
    }
    const auto jobs = static_cast<std::size_t>(last - first + 1);
    // The loop starts the first batch of a push; each batch, once begun, starts two more. A start
    // wakes a helper, which costs the thread that asks tens of microseconds: the helpers bear
    // nearly all of them.
    const std::size_t batch = batch_jobs();
    const std::size_t count = (jobs + batch - 1) / batch;
    const auto launchers =
        helpers_ > 0 ? std::make_shared<std::vector<Batch::Launcher>>() : nullptr;
    const std::size_t front = batches_.size();
    for (std::size_t b = 0; b < count; ++b) {
        const qsizetype begin = first + static_cast<qsizetype>(b * batch);
        const qsizetype end = std::min(last, begin + static_cast<qsizetype>(batch) - 1);
        // The probes go into memory of this thread's, which frees them.
        auto probes = std::make_shared<std::vector<PairProbe>>();
        probes->reserve(static_cast<std::size_t>(end - begin + 1));
        batches_.emplace_back([&fs = fs_, &paths = paths_, block_size = block_size_, begin, end,
                               compare, probes, launchers, b, job_ns = job_ns_] {
            const auto started = std::chrono::steady_clock::now();
            if (launchers) {
                for (const std::size_t next : {2 * b + 1, 2 * b + 2}) {
                    if (next < launchers->size()) {
                        (*launchers)[next].start();
                    }
                }
            }
            // Each thread keeps its two buffers from one batch to the next.
            thread_local ContentBuffers buffers;
            // The batch's jobs come in tree order: each folder is held for the files in it.
            PairFolders folders;
            PathIndex::Hint hint;
            for (qsizetype k = begin; k <= end; ++k) {
                probes->push_back(probe_pair(fs, paths, job_at(paths, k, compare, hint), block_size,
                                             buffers, &folders));
            }
            const std::chrono::nanoseconds took = std::chrono::steady_clock::now() - started;
            job_ns->store(std::max<std::int64_t>(1, took.count() / (end - begin + 1)),
                          std::memory_order_relaxed);
            return std::move(*probes);
        });
    }
    if (launchers) {
        // Filled before the first start, which every batch of the push follows.
        launchers->reserve(count);
        for (std::size_t b = 0; b < count; ++b) {
            launchers->push_back(batches_[front + b].launcher());
        }
        batches_[front].start();
    }
    queued_ += jobs;
    end_ = last + 1;
}

std::size_t ProbeAhead::batch_jobs() const {
    const std::int64_t job_ns = job_ns_->load(std::memory_order_relaxed);
    if (job_ns == 0) {
        return kFirstBatch;
    }
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(kBatchNs / job_ns, 1, static_cast<std::int64_t>(kBatch)));
}

void ProbeAhead::queue_ahead(qsizetype next, qsizetype last, bool compare) {
    if (queued_ == 0) {
        end_ = next;
    }
    const qsizetype ahead = end_ - next;  // the jobs queued of positions next on
    if (end_ <= last && ahead <= window_ / 2) {
        qsizetype until = std::min(last, next + window_ - 1);
        if (job_ns_->load(std::memory_order_relaxed) == 0) {
            // Until a task tells how long jobs take, a few small tasks: the next push sizes its
            // tasks by them.
            until = std::min(until, end_ + static_cast<qsizetype>(kBatch) - 1);
        }
        push(end_, until, compare);
    }
}

PairProbe ProbeAhead::take() {
    if (next_ == ready_.size()) {
        // While a helper is at the front batch, later batches that none has begun are probed
        // here rather than waiting.
        if (!batches_.front().run_here()) {
            for (std::size_t i = 1; i < batches_.size() && !batches_.front().ready(); ++i) {
                batches_[i].run_here();
            }
        }
        ready_ = batches_.front().take();
        next_ = 0;
        batches_.pop_front();
    }
    --queued_;
    return std::move(ready_[next_++]);
}

void ProbeAhead::clear() {
    batches_.clear();
    ready_.clear();
    next_ = 0;
    queued_ = 0;
}

void ProbeAhead::wait_ahead() {
    for (Batch& batch : batches_) {
        batch.run_here();
    }
    for (const Batch& batch : batches_) {
        batch.wait();
    }
}

}  // namespace quorlin
