#include "engine/block_read_ahead.h"

#include "support/system_call_faults.h"
#include "support/temp_tree.h"

#include <QFile>

#include <cerrno>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::TempTree;

class BlockReadAheadTest : public ::testing::Test {
protected:
    static constexpr qint64 kBlock = 4;
    static constexpr int kLength = 41;  // ten whole blocks and one byte

    BlockReadAheadTest() {
        const QByteArray bytes(kLength, 'z');
        tree_.file(QStringLiteral("a/f"), bytes);
        tree_.file(QStringLiteral("b/f"), bytes);
    }

    FileSystem::Reader open(const char* side) const {
        return fs_.open_for_read(tree_.path(QString::fromLatin1(side)));
    }
    BlockReadAhead::File file(const FileSystem::Reader& reader, const char* side) const {
        return BlockReadAhead::File{reader, tree_.path(QString::fromLatin1(side))};
    }
    void change_right_byte(qint64 at) { change_byte("b/f", at); }
    void change_byte(const char* side, qint64 at) {
        QFile f(tree_.path(QString::fromLatin1(side)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        ASSERT_EQ(f.write("#"), 1);
    }
    // Both files as length zero bytes, without writing them (sparse).
    void zeros(qint64 length) {
        for (const char* side : {"a/f", "b/f"}) {
            QFile f(tree_.path(QString::fromLatin1(side)));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
            ASSERT_TRUE(f.resize(length));
        }
    }
    void resize(const char* side, qint64 length) {
        ASSERT_TRUE(QFile::resize(tree_.path(QString::fromLatin1(side)), length));
    }

    const FileSystem fs_{};
    TempTree tree_;
};

TEST_F(BlockReadAheadTest, BlocksComeInOrderWithTheirMismatchWhateverTheHelpers) {
    change_right_byte(4 * kBlock + 2);
    change_right_byte(10 * kBlock);  // the last block, of one byte
    const FileSystem::Reader left = open("a/f");
    const FileSystem::Reader right = open("b/f");
    for (const int helpers : {0, 1, 6}) {
        SCOPED_TRACE(helpers);
        BlockReadAhead ahead(fs_, file(left, "a/f"), file(right, "b/f"), kLength, kBlock, helpers);
        EXPECT_LE(static_cast<qint64>(ahead.depth()) * 2 * kBlock, BlockReadAhead::kBudget);
        for (int k = 0; k <= 10; ++k) {
            SCOPED_TRACE(k);
            const BlockProbe block = ahead.take();
            const qint64 count = k < 10 ? kBlock : 1;
            EXPECT_EQ(block.left_read, count);
            EXPECT_EQ(block.right_read, count);
            EXPECT_EQ(block.mismatch, k == 4 ? 2 : k == 10 ? 0 : -1);
        }
    }
}

// The readers open the files again on their helpers: a file put in the place of one of the pair
// after the pair was opened is not read, and the pair is compared as it was opened.
TEST_F(BlockReadAheadTest, AFileReplacedAfterThePairWasOpenedIsNotRead) {
    const FileSystem::Reader left = open("a/f");
    const FileSystem::Reader right = open("b/f");
    tree_.file(QStringLiteral("b/new"), QByteArray(kLength, '#'));
    ASSERT_TRUE(QFile::remove(tree_.path(QStringLiteral("b/f"))));
    ASSERT_TRUE(
        QFile::rename(tree_.path(QStringLiteral("b/new")), tree_.path(QStringLiteral("b/f"))));
    for (const int helpers : {1, 6}) {
        SCOPED_TRACE(helpers);
        BlockReadAhead ahead(fs_, file(left, "a/f"), file(right, "b/f"), kLength, kBlock, helpers);
        for (int k = 0; k <= 10; ++k) {
            SCOPED_TRACE(k);
            const BlockProbe block = ahead.take();
            EXPECT_EQ(block.left_read, k < 10 ? kBlock : 1);
            EXPECT_EQ(block.mismatch, -1);
        }
    }
}

TEST_F(BlockReadAheadTest, DepthStaysWithinTheBudgetForBigBlocks) {
    const FileSystem::Reader left = open("a/f");
    const FileSystem::Reader right = open("b/f");
    const qint64 block = qint64{1} << 20;
    BlockReadAhead ahead(fs_, file(left, "a/f"), file(right, "b/f"), qint64{1} << 40, block, 64);
    EXPECT_GE(ahead.depth(), 1U);
    EXPECT_LE(static_cast<qint64>(ahead.depth()) * 2 * block, BlockReadAhead::kBudget);
}

TEST_F(BlockReadAheadTest, DroppedBlocksAreReadAgainAsTheFilesAreNow) {
    const FileSystem::Reader left = open("a/f");
    const FileSystem::Reader right = open("b/f");
    BlockReadAhead ahead(fs_, file(left, "a/f"), file(right, "b/f"), kLength, kBlock, 2);
    ASSERT_GE(ahead.depth(), 2U);
    EXPECT_EQ(ahead.take().mismatch, -1);
    ahead.wait_ahead();
    change_right_byte(kBlock + 1);
    change_right_byte(2 * kBlock + 3);
    // Block 1 was read before the change, and stands until a drop...
    EXPECT_EQ(ahead.take().mismatch, -1);
    ahead.drop();
    // ... after which the blocks are read again as the files are now.
    EXPECT_EQ(ahead.take().mismatch, 3);
    for (int k = 3; k <= 10; ++k) {
        EXPECT_EQ(ahead.take().mismatch, -1) << k;
    }
}

// Blocks far bigger than what a reader reads at once tell what reading each file's whole block
// would: where the first difference is, whichever piece it falls in, and how far each file goes
// when one or both end early.
TEST_F(BlockReadAheadTest, BigBlocksTellWhatTheirWholeReadsWould) {
    const qint64 block = qint64{1} << 20;
    const qint64 length = block + 300'000;  // the second block is partial
    struct Row {
        const char* what;
        qint64 left_end;   // where the left file ends, -1: at length
        qint64 right_end;  // the same for the right file
        qint64 changed;    // a byte changed in the right file, -1: none
        BlockProbe second;
        qint64 first_mismatch;
    };
    const Row rows[] = {
        {"a difference in a later piece", -1, -1, 700'000, {300'000, 300'000, -1}, 700'000},
        {"a difference in the partial block",
         -1,
         -1,
         block + 200'000,
         {300'000, 300'000, 200'000},
         -1},
        {"the right file ends early", -1, block + 150'000, -1, {300'000, 150'000, -1}, -1},
        {"the left file ends early", block + 10, -1, block + 5, {10, 300'000, -1}, -1},
        {"both end early at the same byte, alike before it",
         block + 150'000,
         block + 150'000,
         block + 140'000,
         {150'000, 150'000, 140'000},
         -1},
    };
    for (const Row& row : rows) {
        for (const int helpers : {0, 6}) {
            SCOPED_TRACE(::testing::Message() << row.what << ", helpers " << helpers);
            zeros(length);
            if (row.left_end >= 0) {
                resize("a/f", row.left_end);
            }
            if (row.right_end >= 0) {
                resize("b/f", row.right_end);
            }
            if (row.changed >= 0) {
                change_right_byte(row.changed);
            }
            const FileSystem::Reader left = open("a/f");
            const FileSystem::Reader right = open("b/f");
            BlockReadAhead ahead(fs_, file(left, "a/f"), file(right, "b/f"), length, block,
                                 helpers);
            const BlockProbe first = ahead.take();
            EXPECT_EQ(first.left_read, block);
            EXPECT_EQ(first.right_read, block);
            EXPECT_EQ(first.mismatch, row.first_mismatch);
            const BlockProbe second = ahead.take();
            EXPECT_EQ(second.left_read, row.second.left_read);
            EXPECT_EQ(second.right_read, row.second.right_read);
            if (second.left_read == second.right_read) {
                EXPECT_EQ(second.mismatch, row.second.mismatch);
            }
        }
    }
}

// A failing read of a big block names the file whose whole read would fail: the left file's
// failure counts before the right file's, wherever in the block either falls.
TEST_F(BlockReadAheadTest, BigBlockReadFailureNamesTheFileAWholeReadWould) {
    const qint64 block = qint64{1} << 20;
    zeros(block);
    const struct {
        const char* what;
        int reads_before;  // reads of either file before the failures, left and right in turn
        int failures;
        BlockProbe probe;
    } rows[] = {
        {"the right file at its first read", 1, 1, {block, -1, -1}},
        {"the right file first, the left file later", 1, 2, {-1, 0, -1}},
        {"the left file at a later read", 4, 1, {-1, 0, -1}},
    };
    const FileSystem::Reader left = open("a/f");
    const FileSystem::Reader right = open("b/f");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testing::SystemCallFaults faults;
        faults.fail(testing::SystemCallFaults::Call::Read, EIO, row.failures, row.reads_before);
        // No helpers: the reads come in a fixed order.
        BlockReadAhead ahead(fs_, file(left, "a/f"), file(right, "b/f"), block, block, 0);
        const BlockProbe probe = ahead.take();
        EXPECT_EQ(probe.left_read, row.probe.left_read);
        EXPECT_EQ(probe.right_read, row.probe.right_read);
    }
}

// More blocks than may wait to be taken: the readers stop while the comparison is behind and go on
// as it takes blocks, and blocks dropped while they wait are read again as the files are now.
TEST_F(BlockReadAheadTest, ReadersWaitForTheComparisonAndGoOnAfterADrop) {
    const qint64 block = qint64{12} << 20;
    const qint64 blocks = 7;
    for (const int helpers : {1, 6}) {
        SCOPED_TRACE(helpers);
        zeros(blocks * block);
        change_right_byte(1 * block + 3);
        change_right_byte(5 * block + 7);
        const FileSystem::Reader left = open("a/f");
        const FileSystem::Reader right = open("b/f");
        BlockReadAhead ahead(fs_, file(left, "a/f"), file(right, "b/f"), blocks * block, block,
                             helpers);
        ASSERT_LT(static_cast<qint64>(ahead.depth()) + 2, blocks);
        for (qint64 k = 0; k < 3; ++k) {
            EXPECT_EQ(ahead.take().mismatch, k == 1 ? 3 : -1) << k;
        }
        ahead.wait_ahead();
        change_right_byte(3 * block + 9);
        ahead.drop();
        for (qint64 k = 3; k < blocks; ++k) {
            const BlockProbe probe = ahead.take();
            EXPECT_EQ(probe.left_read, block) << k;
            EXPECT_EQ(probe.mismatch, k == 3 ? 9 : k == 5 ? 7 : -1) << k;
        }
    }
}

}  // namespace
}  // namespace quorlin
