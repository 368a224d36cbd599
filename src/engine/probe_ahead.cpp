#include "engine/probe_ahead.h"

#include <QThread>

#include <algorithm>
#include <system_error>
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

ProbeAhead::ProbeAhead(const FileSystem& fs, qint64 block_size, int threads)
    : fs_(fs), block_size_(block_size) {
    helpers_.reserve(static_cast<std::size_t>(std::max(threads, 0)));
    for (int i = 0; i < threads; ++i) {
        try {
            helpers_.emplace_back([this] { helper(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the helpers there are (or take() alone) do the work.
            break;
        }
    }
}

ProbeAhead::~ProbeAhead() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        first_ += slots_.size();
        next_ = first_;
        slots_.clear();
    }
    work_.notify_all();
    for (std::thread& thread : helpers_) {
        thread.join();
    }
}

int ProbeAhead::default_threads() {
    // The cores this process may run on, which a container or an affinity mask can make fewer
    // than the machine has.
    const int cores = QThread::idealThreadCount();
    return std::clamp(cores - 1, 0, 4);
}

void ProbeAhead::push(std::vector<PairJob>& jobs) {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        for (PairJob& job : jobs) {
            slots_.push_back(Slot{std::move(job), SlotState::Queued, {}});
        }
        wake = idle_ > 0 && !jobs.empty();
    }
    jobs.clear();
    if (wake) {
        work_.notify_all();
    }
}

std::size_t ProbeAhead::queued() const {
    const std::lock_guard lock(mutex_);
    return ready_.size() + slots_.size();
}

bool ProbeAhead::hand_over_done() {
    while (!slots_.empty() && slots_.front().state == SlotState::Done) {
        ready_.push_back(std::move(slots_.front().probe));
        slots_.pop_front();
        ++first_;
    }
    return !ready_.empty();
}

PairProbe ProbeAhead::take() {
    if (ready_.empty()) {
        std::unique_lock lock(mutex_);
        while (!hand_over_done()) {
            if (next_ < first_ + slots_.size()) {
                // A job no helper has begun (helpers begin jobs in their order): it is quicker to
                // take it here than to wait. Only this thread removes slots, so it is still there
                // when its probe is done.
                const std::uint64_t sequence = next_++;
                Slot* slot = slot_of(sequence);
                slot->state = SlotState::Running;
                // The job moves out: a slot that has begun needs only its probe.
                PairJob job = std::move(slot->job);
                lock.unlock();
                PairProbe probe = probe_pair(fs_, std::move(job), block_size_, own_buffers_);
                lock.lock();
                slot = slot_of(sequence);
                slot->probe = std::move(probe);
                slot->state = SlotState::Done;
                continue;
            }
            waiting_ = true;
            done_.wait(lock, [this] { return slots_.front().state == SlotState::Done; });
            waiting_ = false;
        }
    }
    PairProbe probe = std::move(ready_.front());
    ready_.pop_front();
    return probe;
}

void ProbeAhead::clear() {
    ready_.clear();
    const std::lock_guard lock(mutex_);
    first_ += slots_.size();
    next_ = first_;
    slots_.clear();
}

ProbeAhead::Slot* ProbeAhead::slot_of(std::uint64_t sequence) {
    if (sequence < first_ || sequence - first_ >= slots_.size()) {
        return nullptr;
    }
    return &slots_[static_cast<std::size_t>(sequence - first_)];
}

void ProbeAhead::helper() {
    ContentBuffers buffers;
    std::vector<PairJob> jobs;
    std::vector<PairProbe> probes;
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!ending_ && next_ >= first_ + slots_.size()) {
            ++idle_;
            work_.wait(lock);
            --idle_;
        }
        if (ending_) {
            return;
        }
        const std::uint64_t begin = next_;
        const std::uint64_t end = std::min<std::uint64_t>(first_ + slots_.size(), begin + kBatch);
        next_ = end;
        for (std::uint64_t sequence = begin; sequence < end; ++sequence) {
            Slot* slot = slot_of(sequence);
            slot->state = SlotState::Running;
            jobs.push_back(std::move(slot->job));
        }
        lock.unlock();
        for (PairJob& job : jobs) {
            if (ending_.load(std::memory_order_relaxed)) {
                return;  // the rest of the batch is of no use to anybody
            }
            probes.push_back(probe_pair(fs_, std::move(job), block_size_, buffers));
        }
        jobs.clear();
        lock.lock();
        // Slots cleared meanwhile are gone; their probes are simply dropped (a probe holds no
        // handle).
        for (std::uint64_t sequence = begin; sequence < end; ++sequence) {
            if (Slot* slot = slot_of(sequence)) {
                slot->probe = std::move(probes[static_cast<std::size_t>(sequence - begin)]);
                slot->state = SlotState::Done;
            }
        }
        probes.clear();
        if (waiting_ && !slots_.empty() && slots_.front().state == SlotState::Done) {
            done_.notify_one();
        }
    }
}

}  // namespace quorlin
