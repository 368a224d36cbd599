#include "engine/probe_ahead.h"

#include "support/qt_printers.h"
#include "support/temp_tree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quorlin {
namespace {

using testing::TempTree;

constexpr qint64 kBlock = 64;

// The kinds of left path a step meets, and what its probe must say.
enum class Kind { Identical, DiffersAt, OtherSize, OnlyLeft, LeftGone, LongerThanABlock, Empty };
constexpr int kKinds = 7;

struct Case {
    Kind kind;
    int differ_at = -1;  // DiffersAt: the byte that differs
    qint64 size = 0;
};

class ProbeAheadTest : public ::testing::Test {
protected:
    // Job k of a tree made by make_tree.
    PairJob job(int k, bool compare = true) const {
        const QString name = QStringLiteral("/f%1").arg(k);
        const Case& c = cases_.at(static_cast<std::size_t>(k));
        return PairJob{
            tree_.path(QStringLiteral("a")) + name,
            c.kind == Kind::OnlyLeft ? QString() : tree_.path(QStringLiteral("b")) + name,
            compare && c.kind != Kind::OnlyLeft};
    }

    // n left paths, each of the kinds in turn, the sizes varying.
    void make_tree(int n) {
        for (int k = 0; k < n; ++k) {
            const auto kind = static_cast<Kind>(k % kKinds);
            qint64 size = 1 + k % kBlock;
            if (kind == Kind::LongerThanABlock) {
                size = kBlock + 1 + k % 5;
            } else if (kind == Kind::Empty) {
                size = 0;
            }
            Case c{kind, -1, size};
            QByteArray bytes(static_cast<int>(size), static_cast<char>('a' + k % 26));
            const QString name = QStringLiteral("f%1").arg(k);
            if (kind != Kind::LeftGone) {
                tree_.file(QStringLiteral("a/") + name, bytes);
            }
            if (kind == Kind::DiffersAt) {
                c.differ_at = k % static_cast<int>(size);
                bytes[c.differ_at] = '#';
            } else if (kind == Kind::OtherSize) {
                bytes += 'x';
            }
            if (kind != Kind::OnlyLeft) {
                tree_.file(QStringLiteral("b/") + name, bytes);
            }
            cases_.push_back(c);
        }
    }

    // What probe k must hold when the bytes were to be compared.
    void expect_probe(int k, const PairProbe& probe) const {
        SCOPED_TRACE(k);
        const Case& c = cases_.at(static_cast<std::size_t>(k));
        EXPECT_EQ(probe.job.left_path, job(k).left_path);
        EXPECT_FALSE(probe.left.reader.is_open());
        EXPECT_FALSE(probe.right.reader.is_open());
        if (c.kind == Kind::LeftGone) {
            EXPECT_FALSE(probe.left.exists());
            EXPECT_FALSE(probe.right.status.has_value());  // the right file is not asked about
            EXPECT_FALSE(probe.whole.has_value());
            return;
        }
        ASSERT_TRUE(probe.left.exists());
        EXPECT_EQ(probe.left.status->size, c.size);
        if (c.kind == Kind::OnlyLeft) {
            EXPECT_FALSE(probe.right.status.has_value());
            EXPECT_FALSE(probe.whole.has_value());
            return;
        }
        ASSERT_TRUE(probe.right.exists());
        EXPECT_EQ(probe.right.status->size, c.size + (c.kind == Kind::OtherSize ? 1 : 0));
        if (c.kind == Kind::OtherSize || c.kind == Kind::LongerThanABlock) {
            EXPECT_FALSE(probe.whole.has_value());
            return;
        }
        ASSERT_TRUE(probe.whole.has_value());
        EXPECT_EQ(probe.whole->left_read, c.size);
        EXPECT_EQ(probe.whole->right_read, c.size);
        EXPECT_EQ(probe.whole->mismatch, c.differ_at);
    }

    const FileSystem fs_{};
    TempTree tree_;
    std::vector<Case> cases_;
};

TEST_F(ProbeAheadTest, ProbesComeInTheOrderOfTheirJobsWhateverTheHelpers) {
    constexpr int kJobs = 300;
    make_tree(kJobs);
    for (const int threads : {0, 1, 4}) {
        SCOPED_TRACE(threads);
        ProbeAhead ahead(fs_, kBlock, threads);
        int pushed = 0;
        // Batches of many sizes, taken while later ones are still being probed.
        for (int taken = 0; taken < kJobs; ++taken) {
            if (pushed == taken || (pushed < kJobs && taken % 13 == 0)) {
                std::vector<PairJob> jobs;
                for (const int end = std::min(kJobs, pushed + 1 + taken % 37); pushed < end;) {
                    jobs.push_back(job(pushed++));
                }
                ahead.push(jobs);
                EXPECT_TRUE(jobs.empty());
            }
            EXPECT_EQ(ahead.queued(), static_cast<std::size_t>(pushed - taken));
            expect_probe(taken, ahead.take());
        }
        EXPECT_EQ(ahead.queued(), 0U);
    }
}

TEST_F(ProbeAheadTest, SizesOnlyWhenTheBytesAreNotCompared) {
    make_tree(kKinds);
    ProbeAhead ahead(fs_, kBlock, 2);
    std::vector<PairJob> jobs;
    for (int k = 0; k < kKinds; ++k) {
        jobs.push_back(job(k, false));
    }
    ahead.push(jobs);
    for (int k = 0; k < kKinds; ++k) {
        const PairProbe probe = ahead.take();
        EXPECT_FALSE(probe.whole.has_value()) << k;
        const Kind kind = cases_.at(static_cast<std::size_t>(k)).kind;
        EXPECT_EQ(probe.left.exists(), kind != Kind::LeftGone) << k;
        EXPECT_EQ(probe.right.exists(), kind != Kind::LeftGone && kind != Kind::OnlyLeft) << k;
    }
}

TEST_F(ProbeAheadTest, ClearedProbesAreTakenAgainAndQueuedJobsDoNotOutliveIt) {
    constexpr int kJobs = 120;
    make_tree(kJobs);
    const int changed = (kJobs / kKinds - 1) * kKinds;  // an identical pair near the end
    ASSERT_EQ(cases_.at(changed).kind, Kind::Identical);
    for (const int threads : {0, 3}) {
        SCOPED_TRACE(threads);
        tree_.file(QStringLiteral("b/f%1").arg(changed),
                   QByteArray(static_cast<int>(cases_.at(changed).size),
                              static_cast<char>('a' + changed % 26)));
        {
            ProbeAhead ahead(fs_, kBlock, threads);
            std::vector<PairJob> jobs;
            for (int k = 0; k < kJobs; ++k) {
                jobs.push_back(job(k));
            }
            ahead.push(jobs);
            expect_probe(0, ahead.take());
            // Every job probed, then a change to a file that was read.
            ahead.wait_ahead();
            QFile file(tree_.path(QStringLiteral("b/f%1").arg(changed)));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write("#"), 1);
            file.close();

            ahead.clear();
            EXPECT_EQ(ahead.queued(), 0U);
            for (int k = 1; k < kJobs; ++k) {
                jobs.push_back(job(k));
            }
            ahead.push(jobs);
            for (int k = 1; k < changed; ++k) {
                expect_probe(k, ahead.take());
            }
            const PairProbe probe = ahead.take();
            ASSERT_TRUE(probe.whole.has_value());
            EXPECT_EQ(probe.whole->mismatch, 0);
            // The rest stays queued, some of it being probed, as the run ends.
            EXPECT_EQ(ahead.queued(), static_cast<std::size_t>(kJobs - changed - 1));
        }
    }
}

}  // namespace
}  // namespace quorlin
