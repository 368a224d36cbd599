#include "engine/file_pool.h"

#include <QThread>

#include <algorithm>

namespace quorlin {

int file_pool_threads() {
    // One core stays with the window.
    return std::clamp(QThread::idealThreadCount() - 1, 0, 4);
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
