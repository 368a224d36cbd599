#include "tables/parallel_sort.h"

#include <gtest/gtest.h>

#include <random>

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

}  // namespace
}  // namespace quorlin
