#include "tables/parallel_sort.h"

#include "engine/file_pool.h"

#include <atomic>
#include <future>
#include <random>
#include <thread>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

TEST(ParallelSort, GivesTheOrderOfStdSortForAnySize) {
    std::mt19937 random(7);
    // Below the size that uses threads, at it, and odd sizes that split unevenly.
    for (const std::size_t n : {0u, 1u, 1000u, 65536u, 65537u, 300001u}) {
        SCOPED_TRACE(n);
        std::vector<int> values(n);
        for (int& v : values) {
            v = static_cast<int>(random() % 5000);  // many ties
        }
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end(), std::greater<>());
        parallel_sort(values, std::greater<>());
        EXPECT_EQ(values, expected);
    }
}

// The parts go to the file pool; with every helper of the pool at other work, the calling thread
// does them all instead of waiting for one.
TEST(ParallelSort, IsDoneWhileEveryHelperOfTheFilePoolIsBusy) {
    const int helpers = file_pool().max_threads();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> busy{0};
    std::atomic<int> done{0};
    for (int i = 0; i < helpers; ++i) {
        start_on_file_pool([&busy, &done, released] {
            ++busy;
            released.wait();
            ++done;
        });
    }
    while (busy.load() < helpers) {
        std::this_thread::yield();
    }
    std::mt19937 random(11);
    std::vector<int> values(300001);
    for (int& v : values) {
        v = static_cast<int>(random() % 5000);
    }
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end());
    parallel_sort(values, std::less<>());
    EXPECT_EQ(values, expected);
    release.set_value();
    while (done.load() < helpers) {
        std::this_thread::yield();
    }
}

}  // namespace
}  // namespace quorlin
