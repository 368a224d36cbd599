#include "engine/block_read_ahead.h"

#include "support/temp_tree.h"

#include <QFile>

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
    void change_right_byte(qint64 at) {
        QFile f(tree_.path(QStringLiteral("b/f")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        ASSERT_EQ(f.write("#"), 1);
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
        BlockReadAhead ahead(left, right, kLength, kBlock, helpers);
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

TEST_F(BlockReadAheadTest, DepthStaysWithinTheBudgetForBigBlocks) {
    const FileSystem::Reader left = open("a/f");
    const FileSystem::Reader right = open("b/f");
    const qint64 block = qint64{1} << 20;
    BlockReadAhead ahead(left, right, qint64{1} << 40, block, 64);
    EXPECT_GE(ahead.depth(), 1U);
    EXPECT_LE(static_cast<qint64>(ahead.depth()) * 2 * block, BlockReadAhead::kBudget);
}

TEST_F(BlockReadAheadTest, DroppedBlocksAreReadAgainAsTheFilesAreNow) {
    const FileSystem::Reader left = open("a/f");
    const FileSystem::Reader right = open("b/f");
    BlockReadAhead ahead(left, right, kLength, kBlock, 2);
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

}  // namespace
}  // namespace quorlin
