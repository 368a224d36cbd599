#include "engine/block_read_ahead.h"

#include <algorithm>

namespace quorlin {

BlockReadAhead::BlockReadAhead(const FileSystem::Reader& left, const FileSystem::Reader& right,
                               qint64 length, qint64 block_size, int helpers)
    : left_(left),
      right_(right),
      length_(length),
      block_size_(std::max<qint64>(block_size, 1)),
      helpers_(helpers) {
    // Two blocks in the pool for each helper, and two for the comparing thread, which reads
    // blocks as well while the helpers are few, keep every reader busy while the comparison
    // takes one block after another.
    const qint64 depth = std::clamp<qint64>(qint64{2} * (std::max(helpers, 1) + 1), 1,
                                            std::max<qint64>(1, kBudget / (2 * block_size_)));
    slots_ = std::vector<Slot>(static_cast<std::size_t>(depth));
    for (Slot& slot : slots_) {
        start(slot);
    }
}

void BlockReadAhead::start(Slot& slot) {
    slot.task.reset();
    if (next_start_ >= length_) {
        return;
    }
    const qint64 offset = next_start_;
    const qint64 count = std::min(block_size_, length_ - offset);
    next_start_ += count;
    slot.task.emplace([this, &slot, offset, count]() {
        BlockProbe block;
        if (!slot.buffers.reserve(count)) {
            block.left_read = -1;  // no memory for it: the pair cannot be read
            return block;
        }
        return read_block_at(left_, right_, slot.buffers.left(), slot.buffers.right(), count,
                             offset);
    });
    // Blocks of the pair being compared go before the probes of later steps.
    slot.task->start(1);
}

BlockProbe BlockReadAhead::take() {
    Slot& slot = slots_[front_];
    if (!slot.task) {
        // Past the length the files were opened with: nothing more to read.
        return BlockProbe{};
    }
    // While a helper is at this block, a later block that none has begun is read here rather
    // than waiting, but only with few helpers, where this thread is a good share of the readers.
    // With many, the block it would take is one just queued that a helper is about to begin, and
    // while this thread reads it no block is queued for the helpers that finish meanwhile.
    if (!slot.task->run_here() && helpers_ <= kFewHelpers) {
        for (std::size_t i = 1; i < slots_.size() && !slot.task->ready(); ++i) {
            Slot& later = slots_[(front_ + i) % slots_.size()];
            if (later.task) {
                later.task->run_here();
            }
        }
    }
    const BlockProbe block = slot.task->take();
    next_take_ += std::min(block_size_, length_ - next_take_);
    start(slot);
    front_ = (front_ + 1) % slots_.size();
    return block;
}

void BlockReadAhead::wait_ahead() {
    for (Slot& slot : slots_) {
        if (slot.task) {
            slot.task->run_here();
            slot.task->wait();
        }
    }
}

void BlockReadAhead::drop() {
    for (Slot& slot : slots_) {
        slot.task.reset();  // waits for a helper that is reading into the slot
    }
    front_ = 0;
    next_start_ = next_take_;
    for (Slot& slot : slots_) {
        start(slot);
    }
}

}  // namespace quorlin
