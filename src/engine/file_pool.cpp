#include "engine/file_pool.h"

#include "platform/file_table.h"

#include <QThread>

#include <algorithm>

#include <cstdio>
#include <ctime>

#ifdef __linux__
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

namespace quorlin {

namespace {

// The cores this process may run on, which an affinity mask (taskset) or a container can make
// fewer than the machine has.
int usable_cores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
#endif
    return std::max(1, QThread::idealThreadCount());
}

std::int64_t now_ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Helper time summed over the work noted since the pool was last sized.
std::atomic<std::int64_t> noted_wall{0};
std::atomic<std::int64_t> noted_cpu{0};
// How much helper time the pool is sized over: a few batches or blocks of each helper.
constexpr std::int64_t kSizingWindowNs = 20'000'000;

}  // namespace

int file_pool_device_threads() {
    static const int threads = file_pool_threads() == 0 ? 0 : std::max(file_pool_threads(), 32);
    return threads;
}

void note_helper_work(std::int64_t wall_ns, std::int64_t core_ns) {
    const std::int64_t cpu = noted_cpu.fetch_add(core_ns, std::memory_order_relaxed) + core_ns;
    const std::int64_t wall = noted_wall.fetch_add(wall_ns, std::memory_order_relaxed) + wall_ns;
    if (wall < kSizingWindowNs) {
        return;
    }
    // Whoever crosses the window sizes the pool; work noted meanwhile counts towards the next.
    noted_wall.fetch_sub(wall, std::memory_order_relaxed);
    noted_cpu.fetch_sub(cpu, std::memory_order_relaxed);
    if (file_pool_threads() == 0) {
        return;
    }
    if (cpu * 2 < wall) {
        file_pool().setMaxThreadCount(file_pool_device_threads());
    } else if (cpu * 5 > wall * 4) {
        file_pool().setMaxThreadCount(file_pool_threads());
    }
}

namespace {

// The time this thread has spent on a core or ready for one: what it did not spend waiting on a
// device. A busy machine keeps a ready thread off the cores, which is no reason for more threads,
// so the wait for a core counts here too where the system tells it (schedstat); else only the time
// on a core does.
std::int64_t core_time_ns() {
#ifdef __linux__
    thread_local const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[96];
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        if (n > 0) {
            text[n] = '\0';
            unsigned long long on_core = 0;
            unsigned long long ready = 0;
            if (std::sscanf(text, "%llu %llu", &on_core, &ready) == 2) {
                return static_cast<std::int64_t>(on_core + ready);
            }
        }
    }
#endif
    return now_ns(CLOCK_THREAD_CPUTIME_ID);
}

}  // namespace

HelperClock::HelperClock() : wall_ns_(now_ns(CLOCK_MONOTONIC)), core_ns_(core_time_ns()) {}

HelperClock::~HelperClock() {
    note_helper_work(now_ns(CLOCK_MONOTONIC) - wall_ns_, core_time_ns() - core_ns_);
}

int file_pool_threads() {
    // One core stays with the window, whose thread decides every step.
    static const int threads = std::clamp(usable_cores() - 1, 0, 31);
    return threads;
}

QThreadPool& file_pool() {
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;  // lives as long as the process: no helper outlives it
        p->setMaxThreadCount(std::max(1, file_pool_threads()));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

void start_on_file_pool(std::function<void()> work, int priority) {
    file_pool().start(
        [work = std::move(work)] {
            own_file_table();
            work();
        },
        priority);
}

}  // namespace quorlin
