#include "engine/file_pool.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorlin {
namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(FilePool, MoreHelpersWhileTheWorkWaitsOnTheDevice) {
    if (file_pool_threads() == 0) {
        GTEST_SKIP() << "one core: no helpers";
    }
    ASSERT_GE(file_pool_device_threads(), file_pool_threads());
    // Work that spends most of its time waiting (a cold cache) gets the device's helpers...
    note_helper_work(100 * kMs, 5 * kMs);
    EXPECT_EQ(file_pool().maxThreadCount(), file_pool_device_threads());
    // ... work between the two leaves the pool as it is ...
    note_helper_work(100 * kMs, 60 * kMs);
    EXPECT_EQ(file_pool().maxThreadCount(), file_pool_device_threads());
    // ... and work that keeps its helpers on a core gets one helper per core again.
    note_helper_work(100 * kMs, 95 * kMs);
    EXPECT_EQ(file_pool().maxThreadCount(), file_pool_threads());
}

TEST(FilePool, ATaskIsDoneOnceByWhoeverComesFirst) {
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started);
        int runs = 0;
        {
            PoolTask<int> task([&runs] { return ++runs; });
            if (started) {
                task.start();
            }
            EXPECT_EQ(task.take(), 1);
        }
        EXPECT_EQ(runs, 1);
    }
    // A task destroyed before anybody began it never runs, however long it stays queued.
    int runs = 0;
    {
        PoolTask<int> task([&runs] { return ++runs; });
    }
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace quorlin
