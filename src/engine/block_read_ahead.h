#pragma once

#include "engine/file_comparison.h"
#include "platform/file_system.h"

#include <memory>

namespace quorlin {

// Reads the blocks of one pair of open files ahead of their comparison and compares them as it
// reads; the comparison takes the blocks in order and decides what they mean. A few readers on
// helpers of file_pool() keep going for the whole pair: each takes the next block nobody has
// begun, reads both files in pieces small enough to stay in the processor's cache, compares each
// piece at once and keeps only what the comparison needs to know of the block. They stop while
// depth() blocks wait to be taken, so a hold throws little reading away, and memory stays a few
// pieces a reader whatever the file and block sizes.
//
// A reader opens both files again on its helper, whose table of open files is its own, and reads
// only while they are the very files of the pair; else the blocks are left to the comparing thread.
//
// Buys: bigfile-1g 0.039 s against 0.106 s with the comparing thread reading every block itself
// (bench/run bigfile-1g, 4 cores); cold, 0.57 s against 0.83 s.
class BlockReadAhead {
public:
    // One file of the pair: its handle, open in the thread that makes this object, and its path.
    struct File {
        const FileSystem::Reader& reader;
        QString path;
    };

    // The handles must stay open as long as this object lives; blocks are read at their offsets,
    // whatever the files' positions. The readers open the files through fs, which must outlive
    // this object.
    BlockReadAhead(const FileSystem& fs, File left, File right, qint64 length, qint64 block_size,
                   int helpers);
    // Waits for the readers that are at a block; none begins another.
    ~BlockReadAhead();
    BlockReadAhead(const BlockReadAhead&) = delete;
    BlockReadAhead& operator=(const BlockReadAhead&) = delete;

    // The next block of both files (the first on the first call), read and compared.
    BlockProbe take();
    // Forgets every block read ahead: the blocks after the last one taken are read again.
    void drop();
    // Returns once every block that may be read ahead has been read (by the helpers; with none,
    // here), for a test that needs the helpers ahead of the comparison.
    void wait_ahead();
    // How many blocks are read ahead at most.
    std::size_t depth() const;

    // What the blocks read ahead may hold of both files together, whatever the helpers and the
    // block size: it bounds the reading a hold throws away.
    static constexpr qint64 kBudget = qint64{48} << 20;

private:
    struct State;
    // Starts count readers, whose tasks each hold the state.
    static void start_readers(const std::shared_ptr<State>& state, int count);
    // One reader's task: blocks nobody has begun, one after another, while any may be read.
    static void run_reader(State& s);

    // Shared with the readers, which may begin after this object is gone and then do nothing.
    std::shared_ptr<State> state_;
};

}  // namespace quorlin
