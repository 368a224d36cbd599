#pragma once

#include "engine/file_pool.h"
#include "engine/file_probes.h"
#include "platform/file_system.h"

#include <optional>
#include <vector>

namespace quorlin {

// Reads the blocks of one pair of open files ahead of their comparison, on helpers of
// file_pool(), each block into page-aligned buffers of its own, and compares them there; the
// comparison takes them in order and decides what they mean. Memory stays bounded whatever the
// file size: at most depth() blocks of each file are read ahead.
class BlockReadAhead {
public:
    // The files must stay open as long as this object lives; blocks are read at their offsets,
    // whatever the files' positions.
    BlockReadAhead(const FileSystem::Reader& left, const FileSystem::Reader& right, qint64 length,
                   qint64 block_size, int helpers);
    BlockReadAhead(const BlockReadAhead&) = delete;
    BlockReadAhead& operator=(const BlockReadAhead&) = delete;

    // The next block of both files (the first on the first call), read and compared.
    BlockProbe take();
    // Forgets every block read ahead: the blocks after the last one taken are read again.
    void drop();
    // Returns once every block queued has been read (by the helpers; with none, here), for a test
    // that needs the helpers ahead of the comparison.
    void wait_ahead();
    // How many blocks are read ahead at most.
    std::size_t depth() const { return slots_.size(); }

    // What all blocks read ahead may take together, whatever the helpers and the block size.
    static constexpr qint64 kBudget = qint64{48} << 20;

private:
    struct Slot {
        ContentBuffers buffers;
        std::optional<PoolTask<BlockProbe>> task;
    };

    // Up to this many helpers the comparing thread reads blocks as well.
    static constexpr int kFewHelpers = 2;

    // Queues the read of the block at next_start_ into slot, if the files go on so far.
    void start(Slot& slot);

    const FileSystem::Reader& left_;
    const FileSystem::Reader& right_;
    const qint64 length_;
    const qint64 block_size_;
    const int helpers_;
    std::vector<Slot> slots_;  // never resized: the tasks refer to their buffers
    std::size_t front_ = 0;    // the slot of the next block taken
    qint64 next_take_ = 0;     // the offset of the next block taken
    qint64 next_start_ = 0;    // the offset of the next block queued
};

}  // namespace quorlin
