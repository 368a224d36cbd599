#include "engine/probe_ahead.h"

#include "support/qt_printers.h"
#include "support/system_call_faults.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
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
    // Case k of a tree made by make_tree is slot k + 1 of the left list.
    SlotPaths paths() const {
        return SlotPaths{tree_.path(QStringLiteral("a")), tree_.path(QStringLiteral("b")),
                         left_.store(), &*right_index_};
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
            left_.append(QStringLiteral("\\") + name);
            if (kind != Kind::OnlyLeft) {
                right_.append(QStringLiteral("\\") + name);
            }
        }
        right_index_.emplace(right_);
    }

    // What probe k must hold when the bytes were to be compared.
    void expect_probe(int k, const PairProbe& probe) const {
        SCOPED_TRACE(k);
        const Case& c = cases_.at(static_cast<std::size_t>(k));
        EXPECT_EQ(probe.job.slot, k + 1);
        // The paths were the prober's own, freed where they were made.
        EXPECT_TRUE(probe.left.path.isNull());
        EXPECT_TRUE(probe.right.path.isNull());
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
    PathList left_;
    PathList right_;
    std::optional<PathIndex> right_index_;
};

TEST_F(ProbeAheadTest, ProbesComeInTheOrderOfTheirJobsWhateverTheHelpers) {
    constexpr int kJobs = 900;
    make_tree(kJobs);
    for (const int threads : {0, 1, 4}) {
        SCOPED_TRACE(threads);
        ProbeAhead ahead(fs_, paths(), kBlock, threads);
        int pushed = 0;
        // Pushes of many sizes, the first of several batches that start one another, taken
        // while later ones are still being probed.
        for (int taken = 0; taken < kJobs; ++taken) {
            if (pushed == taken || (pushed < kJobs && taken % 13 == 0)) {
                const int size = std::min(kJobs - pushed, taken == 0 ? 700 : 1 + taken % 37);
                ahead.push(pushed + 1, pushed + size, true);
                pushed += size;
            }
            EXPECT_EQ(ahead.queued(), static_cast<std::size_t>(pushed - taken));
            expect_probe(taken, ahead.take());
        }
        EXPECT_EQ(ahead.queued(), 0U);
    }
}

TEST_F(ProbeAheadTest, AWindowOfJobsIsKeptAheadOfTheNextStep) {
    constexpr int kJobs = 300;
    constexpr qsizetype kWindow = 64;
    make_tree(kJobs);
    ProbeAhead ahead(fs_, paths(), kBlock, 2, kWindow);
    for (int i = 1; i <= kJobs; ++i) {
        SCOPED_TRACE(i);
        ahead.queue_ahead(i, kJobs, true);
        // More than half a window ahead, at most a whole one, and never beyond the last job.
        const auto queued = static_cast<qsizetype>(ahead.queued());
        EXPECT_LE(queued, std::min<qsizetype>(kWindow, kJobs - i + 1));
        EXPECT_GT(queued, std::min<qsizetype>(kWindow / 2, kJobs - i));
        expect_probe(i - 1, ahead.take());
        if (i == kJobs / 2) {
            // Cleared, the queue begins again at the next step.
            ahead.clear();
        }
    }
    EXPECT_EQ(ahead.queued(), 0U);
}

// Before any job has told how long jobs take, the first ones go to several helpers in small
// tasks, so that calls slow to answer (a share) are many at once from the start: with the opens
// held, several wait side by side.
TEST_F(ProbeAheadTest, TheFirstJobsAreProbedSideBySide) {
    if (file_pool_threads() < 3) {
        GTEST_SKIP() << "too few helpers";
    }
    constexpr int kJobs = 64;
    make_tree(kJobs);
    using testing::SystemCallFaults;
    SystemCallFaults faults;
    faults.hold(SystemCallFaults::Call::Open);
    ProbeAhead ahead(fs_, paths(), kBlock, file_pool_threads());
    ahead.queue_ahead(1, kJobs, true);
    bool side_by_side = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!side_by_side && std::chrono::steady_clock::now() < end) {
        side_by_side = faults.held(SystemCallFaults::Call::Open) >= 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    faults.release(SystemCallFaults::Call::Open);
    EXPECT_TRUE(side_by_side) << "opens in flight at once: fewer than three";
    for (int k = 0; k < kJobs; ++k) {
        ahead.queue_ahead(k + 1, kJobs, true);
        expect_probe(k, ahead.take());
    }
}

TEST_F(ProbeAheadTest, SizesOnlyWhenTheBytesAreNotCompared) {
    make_tree(kKinds);
    ProbeAhead ahead(fs_, paths(), kBlock, 2);
    ahead.push(1, kKinds, false);
    for (int k = 0; k < kKinds; ++k) {
        PairProbe probe = ahead.take();
        EXPECT_FALSE(probe.whole.has_value()) << k;
        const Kind kind = cases_.at(static_cast<std::size_t>(k)).kind;
        EXPECT_EQ(probe.left.exists(), kind != Kind::LeftGone) << k;
        EXPECT_EQ(probe.right.exists(), kind != Kind::LeftGone && kind != Kind::OnlyLeft) << k;
        // Named, the files have the paths they were probed at.
        name_files(ahead.paths(), probe);
        const QString name = QStringLiteral("\\f%1").arg(k);
        EXPECT_EQ(probe.left.path, tree_.path(QStringLiteral("a")) + name);
        EXPECT_EQ(probe.right.path,
                  kind == Kind::OnlyLeft ? QString() : tree_.path(QStringLiteral("b")) + name);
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
            ProbeAhead ahead(fs_, paths(), kBlock, threads);
            ahead.push(1, kJobs, true);
            expect_probe(0, ahead.take());
            // Every job probed, then a change to a file that was read.
            ahead.wait_ahead();
            QFile file(tree_.path(QStringLiteral("b/f%1").arg(changed)));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write("#"), 1);
            file.close();

            ahead.clear();
            EXPECT_EQ(ahead.queued(), 0U);
            ahead.push(2, kJobs, true);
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

// What a probe found, as text: the files' statuses and the block read whole.
std::string found(const PairProbe& probe) {
    const auto side = [](const ProbedFile& file) {
        return !file.status           ? std::string("-")
               : file.status->is_file ? std::to_string(file.status->size)
                                      : std::string("folder");
    };
    std::string out = side(probe.left) + " " + side(probe.right);
    if (probe.whole) {
        out += " read " + std::to_string(probe.whole->left_read) + "/" +
               std::to_string(probe.whole->right_read) + " at " +
               std::to_string(probe.whole->mismatch);
    }
    return out;
}

// Jobs that move from folder to folder on each side, probed one after another as a helper probes a
// batch, holding the folders: each probe is the one the path calls give.
TEST_F(ProbeAheadTest, ProbesThroughHeldFoldersAreThoseOfThePaths) {
    tree_.file(QStringLiteral("a/one/f"), "1234");
    tree_.file(QStringLiteral("b/one/f"), "1234");
    tree_.file(QStringLiteral("a/one/g"), "12");
    tree_.file(QStringLiteral("b/one/g"), "13");
    tree_.file(QStringLiteral("a/two/f"), "abc");  // no folder "two" on the right
    tree_.file(QStringLiteral("a/three/g"), "12");
    tree_.link(QStringLiteral("b/three"), tree_.path(QStringLiteral("b/one")));  // a link
    tree_.file(QStringLiteral("a/one/h"), "5");
    tree_.file(QStringLiteral("b/one/h"), "55");
    tree_.file(QStringLiteral("a/f"), "1234");
    tree_.file(QStringLiteral("b/f"), "1234");
    const char* const names[] = {"one/f", "one/g", "two/f",  "three/g", "one/h",
                                 "f",     "one/f", "gone/f", "three/f", "one/g"};
    PathList walked;
    for (const char* name : names) {
        walked.append(QStringLiteral("\\") + QString::fromLatin1(name).replace(u'/', u'\\'));
    }
    const SlotPaths paths{tree_.path(QStringLiteral("a")), tree_.path(QStringLiteral("b")),
                          walked.store()};
    for (const bool compare : {true, false}) {
        SCOPED_TRACE(compare);
        PairFolders folders;
        ContentBuffers held_buffers;
        ContentBuffers path_buffers;
        std::vector<std::string> held;
        for (qsizetype k = 1; k <= walked.last(); ++k) {
            SCOPED_TRACE(walked.at(k).toStdString());
            const PairJob job{k, true, compare};
            held.push_back(found(probe_pair(fs_, paths, job, kBlock, held_buffers, &folders)));
            EXPECT_EQ(held.back(), found(probe_pair(fs_, paths, job, kBlock, path_buffers)));
        }
        // The answers differ from one job to the next, so a probe of the wrong folder shows.
        EXPECT_EQ(held.at(1), compare ? "2 2 read 2/2 at 1" : "2 2");
        EXPECT_EQ(held.at(2), "3 -");
        EXPECT_EQ(held.at(3), compare ? "2 2 read 2/2 at 1" : "2 2");
        EXPECT_EQ(held.at(4), "1 2");
    }
}

// A folder replaced on the right once the probes were taken: after a clear, the probes see the
// new folder, not the one the helpers held before.
TEST_F(ProbeAheadTest, AFolderReplacedBeforeAClearIsSeenAnew) {
    constexpr int kFiles = 40;
    PathList files;
    for (int k = 0; k < kFiles; ++k) {
        const QString name = QStringLiteral("r/f%1").arg(k);
        tree_.file(QStringLiteral("a/") + name, "same");
        tree_.file(QStringLiteral("b/") + name, "same");
        files.append(QStringLiteral("\\r\\f%1").arg(k));
    }
    const PathIndex index(files);  // every path is on the right
    const SlotPaths paths{tree_.path(QStringLiteral("a")), tree_.path(QStringLiteral("b")),
                          files.store(), &index};
    for (const int threads : {0, 2}) {
        SCOPED_TRACE(threads);
        ProbeAhead ahead(fs_, paths, kBlock, threads);
        ahead.push(1, kFiles, true);
        ahead.wait_ahead();
        EXPECT_EQ(found(ahead.take()), "4 4 read 4/4 at -1");
        const QByteArray right = QFile::encodeName(tree_.path(QStringLiteral("b/r")));
        ASSERT_EQ(::rename(right.constData(), (right + "_old").constData()), 0);
        for (int k = 0; k < kFiles; ++k) {
            tree_.file(QStringLiteral("b/r/f%1").arg(k), "Same");
        }
        ahead.clear();
        ahead.push(1, kFiles, true);
        for (int k = 0; k < kFiles; ++k) {
            EXPECT_EQ(found(ahead.take()), "4 4 read 4/4 at 0") << k;
        }
        // The next round starts from the folder as it was.
        ASSERT_EQ(QDir(tree_.path(QStringLiteral("b/r"))).removeRecursively(), true);
        ASSERT_EQ(::rename((right + "_old").constData(), right.constData()), 0);
    }
}

}  // namespace
}  // namespace quorlin
