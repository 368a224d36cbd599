#include "engine/file_pool.h"

#include <QThread>

#include <algorithm>

#ifdef __linux__
#include <sched.h>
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

}  // namespace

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

}  // namespace quorlin
