#include "engine/block_read_ahead.h"

#include "engine/file_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace quorlin {

namespace {

// Both pieces of a reader stay in the cache of its core, so each piece is compared while it is
// still there instead of going out to memory and back; a big block read whole does not fit.
constexpr qint64 kPiece = qint64{128} << 10;
// More readers gain nothing: the copies out of the page cache are then bound by the memory's
// speed, and the cores are better left to the rest of the run.
constexpr int kMostReaders = 8;
// Up to this many helpers the comparing thread reads blocks as well.
constexpr int kFewHelpers = 2;
// For small blocks: the most blocks that wait to be taken.
constexpr qint64 kMostWaiting = 1024;

// Reads the count bytes at offset of both files a piece at a time, comparing each piece as soon as
// both are in, and tells what reading the whole block of each file and comparing them would: a
// failure of the left file counts before one of the right file, and the reads go on past a
// difference or the end of one file, so that the bytes read are each file's whole block.
BlockProbe read_in_pieces(const FileSystem::Reader& left, const FileSystem::Reader& right,
                          qint64 offset, qint64 count, qint64 piece, ContentBuffers& buffers) {
    BlockProbe block;
    if (!buffers.reserve(std::min(piece, count))) {
        block.left_read = -1;  // no memory for it: the pair cannot be read
        return block;
    }
    bool left_ended = false;
    bool right_ended = false;
    bool right_failed = false;
    for (qint64 at = 0; at < count && !(left_ended && right_ended); at += piece) {
        const qint64 n = std::min(piece, count - at);
        qint64 left_got = 0;
        if (!left_ended) {
            left_got = left.read_at(buffers.left(), n, offset + at);
            if (left_got < 0) {
                return BlockProbe{-1, 0, -1};
            }
            block.left_read += left_got;
            left_ended = left_got < n;
        }
        qint64 right_got = 0;
        if (!right_ended) {
            right_got = right.read_at(buffers.right(), n, offset + at);
            if (right_got < 0) {
                right_failed = true;
                right_ended = true;
                right_got = 0;
            } else {
                block.right_read += right_got;
                right_ended = right_got < n;
            }
        }
        // Reads that stay alike so far cover the same bytes of both files; once they differ,
        // the block's reads end unlike and its bytes are not compared.
        if (block.mismatch < 0 && left_got > 0 && left_got == right_got &&
            block.left_read == block.right_read &&
            std::memcmp(buffers.left(), buffers.right(), static_cast<std::size_t>(left_got)) != 0) {
            block.mismatch =
                at +
                (std::mismatch(buffers.left(), buffers.left() + left_got, buffers.right()).first -
                 buffers.left());
        }
    }
    if (right_failed) {
        block.right_read = -1;
    }
    return block;
}

}  // namespace

struct BlockReadAhead::State {
    State(const FileSystem& file_system, File l, File r, qint64 file_length, qint64 block,
          int helpers)
        : fs(file_system),
          left(l.reader),
          right(r.reader),
          left_path(std::move(l.path)),
          right_path(std::move(r.path)),
          length(file_length),
          block_size(std::max<qint64>(block, 1)),
          blocks((file_length + block_size - 1) / block_size),
          readers(std::clamp(helpers, 0, kMostReaders)),
          taker_reads(helpers <= kFewHelpers),
          ring(static_cast<std::size_t>(
              std::clamp<qint64>(kBudget / (2 * block_size), 1, kMostWaiting))) {}

    struct Entry {
        qint64 block = -1;  // the block whose probe this holds, -1 for none
        BlockProbe probe;
    };

    static constexpr qint64 kNobody = -1;
    static constexpr qint64 kEvery = -2;

    qint64 depth() const { return static_cast<qint64>(ring.size()); }
    // A block nobody has begun may be read now.
    bool may_begin() const { return next < blocks && next < front + depth(); }
    // Block of the files, read through the handles given, which are open on them.
    BlockProbe read(qint64 block, const FileSystem::Reader& left_file,
                    const FileSystem::Reader& right_file, ContentBuffers& pieces) const {
        const qint64 offset = block * block_size;
        return read_in_pieces(left_file, right_file, offset, std::min(block_size, length - offset),
                              std::min(kPiece, block_size), pieces);
    }
    void put(qint64 block, const BlockProbe& probe) {
        Entry& slot = ring[static_cast<std::size_t>(block % depth())];
        slot.block = block;
        slot.probe = probe;
        if (wanted == block || wanted == kEvery) {
            taker_wake.notify_one();
        }
    }
    // Begins the next block on the taking thread, with the lock held on entry and on return.
    void read_here(std::unique_lock<std::mutex>& lock) {
        const qint64 block = next++;
        lock.unlock();
        const BlockProbe probe = read(block, left, right, taker_pieces);
        lock.lock();
        put(block, probe);  // only the taking thread drops, so the probe is still wanted
    }
    // How many readers are to be started to make them readers again; counted as live at once.
    int readers_missing() {
        const int missing = readers - live;
        live += missing;
        return missing;
    }

    const FileSystem& fs;
    // The taking thread's handles; each reader opens the paths again for its own.
    const FileSystem::Reader& left;
    const FileSystem::Reader& right;
    const QString left_path;
    const QString right_path;
    const qint64 length;
    const qint64 block_size;
    const qint64 blocks;
    const int readers;
    const bool taker_reads;

    std::mutex mutex;
    std::condition_variable readers_wake;
    std::condition_variable taker_wake;
    // The blocks read and not taken yet, block k in slot k % depth().
    std::vector<Entry> ring;
    qint64 front = 0;         // the next block taken
    qint64 next = 0;          // the next block nobody has begun
    std::uint64_t epoch = 0;  // one more on every drop: a read begun before it is not kept
    int live = 0;             // readers started and not ended
    int busy = 0;             // readers begun and not ended
    int sleeping = 0;         // readers waiting for blocks to be taken
    qint64 wanted = kNobody;  // what the taking thread waits for: a block, or kEvery
    bool stopping = false;
    ContentBuffers taker_pieces;
};

// A reader that a busy pool begins only after the comparison has ended finds the state stopping
// and does nothing.
void BlockReadAhead::start_readers(const std::shared_ptr<State>& state, int count) {
    for (int i = 0; i < count; ++i) {
        // Blocks of the pair being compared go before the probes of later steps.
        start_on_file_pool([state] { run_reader(*state); }, 1);
    }
}

void BlockReadAhead::run_reader(State& s) {
    std::unique_lock lock(s.mutex);
    if (s.stopping) {
        --s.live;
        return;
    }
    ++s.busy;
    lock.unlock();
    // The taking thread's handles mean nothing in this helper's table of open files: the reader
    // opens the files again. A file replaced meanwhile is not the pair's, and is not read.
    FileSystem::Reader left = s.fs.open_for_read(s.left_path);
    FileSystem::Reader right = s.fs.open_for_read(s.right_path);
    if (!left.same_file(s.left) || !right.same_file(s.right)) {
        left = FileSystem::Reader();
        right = FileSystem::Reader();
    }
    lock.lock();
    ContentBuffers pieces;
    while (!s.stopping && left.is_open()) {
        if (s.may_begin()) {
            const qint64 block = s.next++;
            const std::uint64_t epoch = s.epoch;
            lock.unlock();
            BlockProbe probe;
            {
                const HelperClock clock;
                probe = s.read(block, left, right, pieces);
            }
            lock.lock();
            if (epoch == s.epoch) {
                s.put(block, probe);
            }
        } else if (s.next >= s.blocks) {
            break;  // every block is begun; a drop starts readers again
        } else {
            // Until the taking thread has made room for several blocks: one wake-up for many.
            ++s.sleeping;
            s.readers_wake.wait(lock);
            --s.sleeping;
        }
    }
    // Closed while the reader still counts as busy: the files are closed once no reader is.
    lock.unlock();
    left = FileSystem::Reader();
    right = FileSystem::Reader();
    lock.lock();
    --s.busy;
    --s.live;
    if (s.stopping && s.busy == 0) {
        s.taker_wake.notify_all();
    }
}

BlockReadAhead::BlockReadAhead(const FileSystem& fs, File left, File right, qint64 length,
                               qint64 block_size, int helpers)
    : state_(std::make_shared<State>(fs, std::move(left), std::move(right), length, block_size,
                                     helpers)) {
    int missing = 0;
    {
        const std::lock_guard lock(state_->mutex);
        missing = state_->readers_missing();
    }
    start_readers(state_, missing);
}

BlockReadAhead::~BlockReadAhead() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    s.readers_wake.notify_all();
    s.taker_wake.wait(lock, [&s] { return s.busy == 0; });
}

std::size_t BlockReadAhead::depth() const {
    return state_->ring.size();
}

BlockProbe BlockReadAhead::take() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    const qint64 block = s.front;
    if (block >= s.blocks) {
        // Past the length the files were opened with: nothing more to read.
        return BlockProbe{};
    }
    for (;;) {
        State::Entry& slot = s.ring[static_cast<std::size_t>(block % s.depth())];
        if (slot.block == block) {
            slot.block = -1;
            ++s.front;
            if (s.sleeping > 0 &&
                s.front + s.depth() - s.next >= std::max<qint64>(1, s.depth() / 2)) {
                s.readers_wake.notify_all();
            }
            return slot.probe;
        }
        // A block nobody has begun is read here rather than waited for: the readers may not have
        // begun yet. With few helpers this thread is a good share of the readers, and reads a
        // later block while they are at this one; with many, it would only hold up the gates.
        if (s.next == block || (s.taker_reads && s.may_begin())) {
            s.read_here(lock);
            continue;
        }
        s.wanted = block;
        s.taker_wake.wait(lock);
        s.wanted = State::kNobody;
    }
}

void BlockReadAhead::wait_ahead() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.may_begin()) {
            s.read_here(lock);
            continue;
        }
        bool all_read = true;
        for (qint64 block = s.front; block < std::min(s.blocks, s.front + s.depth()); ++block) {
            all_read =
                all_read && s.ring[static_cast<std::size_t>(block % s.depth())].block == block;
        }
        if (all_read) {
            return;
        }
        s.wanted = State::kEvery;
        s.taker_wake.wait(lock);
        s.wanted = State::kNobody;
    }
}

void BlockReadAhead::drop() {
    State& s = *state_;
    int missing = 0;
    {
        const std::lock_guard lock(s.mutex);
        ++s.epoch;
        s.next = s.front;
        for (State::Entry& slot : s.ring) {
            slot.block = -1;
        }
        missing = s.readers_missing();
        s.readers_wake.notify_all();
    }
    start_readers(state_, missing);
}

}  // namespace quorlin
