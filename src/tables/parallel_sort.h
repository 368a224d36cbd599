#pragma once

#include "engine/file_pool.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quorlin {

// The number of parts that the helpers below split their work into: the calling thread and the
// helpers of the file pool, at most eight in all.
inline std::size_t sort_threads() {
    return static_cast<std::size_t>(std::clamp(file_pool_threads() + 1, 1, 8));
}

// Calls work(i) for each i in [0, count) and returns when all are done. The calls go to the file
// pool, ahead of the work queued there (the window waits for these); the calling thread makes the
// first itself, and then every one no helper has begun yet, so that a busy pool never keeps it
// waiting.
template <typename Work>
void run_on_file_pool(std::size_t count, Work& work) {
    std::vector<PoolTask<bool>> tasks;
    tasks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        tasks.emplace_back([&work, i] {
            work(i);
            return true;
        });
    }
    for (std::size_t i = 1; i < count; ++i) {
        tasks[i].start(2);
    }
    for (PoolTask<bool>& task : tasks) {
        task.take();
    }
}

// Calls work(part, begin, end) for sort_threads() parts of [0, n) that together cover it, the
// parts side by side as run_on_file_pool makes them, and returns when all are done.
template <typename Work>
void run_in_parts(std::size_t n, Work work) {
    const std::size_t parts = sort_threads();
    auto part = [&work, n, parts](std::size_t p) { work(p, n * p / parts, n * (p + 1) / parts); };
    run_on_file_pool(parts, part);
}

// Sorts values by less in up to eight parts at once: each part sorts one stretch, then pairs of
// stretches are merged, also side by side, until one is left. less is called from several threads
// at once, so it may only read. The result is that of std::sort with the same strict weak order;
// for a total order (ties broken) it is the one sorted order.
//
// Buys: viewer-sort-1m 0.16 s against 0.63 s with std::sort alone (bench/run viewer-sort-1m, 4
// cores).
template <typename T, typename Less>
void parallel_sort(std::vector<T>& values, Less less) {
    const std::size_t n = values.size();
    const std::size_t parts = sort_threads();
    if (n < 65536 || parts == 1) {
        std::sort(values.begin(), values.end(), less);
        return;
    }
    std::vector<std::size_t> bounds(parts + 1);
    for (std::size_t i = 0; i <= parts; ++i) {
        bounds[i] = n * i / parts;
    }
    const auto at = [](std::vector<T>& v, std::size_t k) {
        return v.begin() + static_cast<std::ptrdiff_t>(k);
    };
    auto sort_stretch = [&](std::size_t i) {
        std::sort(at(values, bounds[i]), at(values, bounds[i + 1]), less);
    };
    run_on_file_pool(parts, sort_stretch);
    std::vector<T> merged(n);
    for (std::size_t width = 1; width < parts; width *= 2) {
        // The merges of this round, each of two neighbouring stretches (or of the last alone).
        auto merge_pair = [&](std::size_t m) {
            const std::size_t i = m * 2 * width;
            const std::size_t lo = bounds[i];
            const std::size_t mid = bounds[std::min(i + width, parts)];
            const std::size_t hi = bounds[std::min(i + 2 * width, parts)];
            std::merge(at(values, lo), at(values, mid), at(values, mid), at(values, hi),
                       at(merged, lo), less);
        };
        run_on_file_pool((parts + 2 * width - 1) / (2 * width), merge_pair);
        values.swap(merged);
    }
}

}  // namespace quorlin
