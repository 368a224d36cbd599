#include "engine/probe_ahead.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace quorlin {

PairProbe probe_pair(const FileSystem& fs, PairJob job, qint64 block_size,
                     ContentBuffers& buffers) {
    PairProbe probe;
    probe.job = std::move(job);
    const PairJob& asked = probe.job;
    probe.left = asked.compare ? open_file(fs, asked.left_path) : probe_file(fs, asked.left_path);
    if (asked.right_path.isEmpty() || !probe.left.exists()) {
        return probe;
    }
    probe.right =
        asked.compare ? open_file(fs, asked.right_path) : probe_file(fs, asked.right_path);
    FileSystem::Reader& left = probe.left.reader;
    FileSystem::Reader& right = probe.right.reader;
    if (asked.compare && left.is_open() && right.is_open()) {
        const qint64 length = left.length();
        if (length == right.length() && length <= std::max<qint64>(block_size, 1)) {
            if (length == 0) {
                probe.whole = BlockProbe{};  // nothing to read: two empty files match
            } else if (buffers.reserve(length)) {
                probe.whole = read_block(left, right, buffers.left(), buffers.right(), length);
            }
        }
    }
    // A probe keeps no handle: however many wait for their step, they hold no descriptors, and a
    // longer file is opened again by its comparison, which then sees what it holds by that time.
    left = FileSystem::Reader();
    right = FileSystem::Reader();
    return probe;
}

ProbeAhead::ProbeAhead(const FileSystem& fs, qint64 block_size, int helpers)
    : fs_(fs), block_size_(block_size), helpers_(std::max(helpers, 0)) {}

ProbeAhead::~ProbeAhead() {
    clear();
}

namespace {

// The job with its paths, built from paths when it names them by slot.
PairJob with_paths(PairJob job, const SlotPaths* paths) {
    if (paths != nullptr && job.slot > 0) {
        const PathStore::Pieces relative = paths->store->pieces(job.slot);
        job.left_path = joined_path(paths->left_root, relative);
        if (job.on_right) {
            job.right_path = joined_path(paths->right_root, relative);
        }
    }
    return job;
}

}  // namespace

void ProbeAhead::push(std::vector<PairJob>& jobs, std::shared_ptr<const SlotPaths> paths) {
    for (std::size_t begin = 0; begin < jobs.size(); begin += kBatch) {
        const std::size_t end = std::min(jobs.size(), begin + kBatch);
        std::vector<PairJob> batch(std::make_move_iterator(jobs.begin() + begin),
                                   std::make_move_iterator(jobs.begin() + end));
        batches_.emplace_back([&fs = fs_, block_size = block_size_, batch = std::move(batch),
                               paths] {
            // Each thread keeps its two buffers from one batch to the next.
            thread_local ContentBuffers buffers;
            std::vector<PairProbe> probes;
            probes.reserve(batch.size());
            for (const PairJob& job : batch) {
                probes.push_back(probe_pair(fs, with_paths(job, paths.get()), block_size, buffers));
            }
            return probes;
        });
        if (helpers_ > 0) {
            batches_.back().start();
        }
    }
    queued_ += jobs.size();
    jobs.clear();
}

PairProbe ProbeAhead::take() {
    if (ready_.empty()) {
        // While a helper is at the front batch, later batches that none has begun are probed
        // here rather than waiting.
        if (!batches_.front().run_here()) {
            for (std::size_t i = 1; i < batches_.size() && !batches_.front().ready(); ++i) {
                batches_[i].run_here();
            }
        }
        std::vector<PairProbe> probes = batches_.front().take();
        batches_.pop_front();
        ready_.assign(std::make_move_iterator(probes.begin()),
                      std::make_move_iterator(probes.end()));
    }
    PairProbe probe = std::move(ready_.front());
    ready_.pop_front();
    --queued_;
    return probe;
}

void ProbeAhead::clear() {
    batches_.clear();
    ready_.clear();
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
