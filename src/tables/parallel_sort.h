#pragma once

#include <QThread>

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace quorlin {

// The number of threads that the helpers below use.
inline std::size_t sort_threads() {
    return static_cast<std::size_t>(std::clamp(QThread::idealThreadCount(), 1, 8));
}

// Calls work(part, begin, end) for sort_threads() parts of [0, n) that together cover it, each
// part on a thread of its own, and returns when all are done.
template <typename Work>
void run_in_parts(std::size_t n, Work work) {
    const std::size_t parts = sort_threads();
    std::vector<std::thread> workers;
    for (std::size_t p = 0; p < parts; ++p) {
        workers.emplace_back([&work, n, parts, p] { work(p, n * p / parts, n * (p + 1) / parts); });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

// Sorts values by less on up to eight threads: each sorts one stretch, then pairs of stretches are
// merged, also side by side, until one is left. less is called from several threads at once, so
// it may only read. The result is that of std::sort with the same strict weak order; for a total
// order (ties broken) it is the one sorted order.
template <typename T, typename Less>
void parallel_sort(std::vector<T>& values, Less less) {
    const std::size_t n = values.size();
    const auto threads = static_cast<std::size_t>(std::clamp(QThread::idealThreadCount(), 1, 8));
    if (n < 65536 || threads == 1) {
        std::sort(values.begin(), values.end(), less);
        return;
    }
    std::vector<std::size_t> bounds(threads + 1);
    for (std::size_t i = 0; i <= threads; ++i) {
        bounds[i] = n * i / threads;
    }
    const auto run = [](std::vector<std::thread>& workers) {
        for (std::thread& worker : workers) {
            worker.join();
        }
        workers.clear();
    };
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < threads; ++i) {
        workers.emplace_back([&values, &bounds, &less, i] {
            std::sort(values.begin() + static_cast<std::ptrdiff_t>(bounds[i]),
                      values.begin() + static_cast<std::ptrdiff_t>(bounds[i + 1]), less);
        });
    }
    run(workers);
    std::vector<T> merged(n);
    for (std::size_t width = 1; width < threads; width *= 2) {
        for (std::size_t i = 0; i < threads; i += 2 * width) {
            const std::size_t lo = bounds[i];
            const std::size_t mid = bounds[std::min(i + width, threads)];
            const std::size_t hi = bounds[std::min(i + 2 * width, threads)];
            workers.emplace_back([&values, &merged, &less, lo, mid, hi] {
                const auto at = [](std::vector<T>& v, std::size_t k) {
                    return v.begin() + static_cast<std::ptrdiff_t>(k);
                };
                std::merge(at(values, lo), at(values, mid), at(values, mid), at(values, hi),
                           at(merged, lo), less);
            });
        }
        run(workers);
        values.swap(merged);
    }
}

}  // namespace quorlin
