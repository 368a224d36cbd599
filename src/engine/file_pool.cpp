#include "engine/file_pool.h"

#include "platform/file_system.h"
#include "platform/file_table.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>

#include <csignal>
#include <cstdio>
#include <ctime>

#include <pthread.h>
#include <sys/resource.h>

#ifdef __linux__
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

#ifdef __GLIBC__
#include <malloc.h>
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

// What a helper needs of the process's limits: its stack and the memory of its work (a listing,
// a batch of probes, the pieces of a block), and the files it holds open at once (a folder, the two
// files of a pair, its clock). The sanitizers' frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kHelperStack = std::size_t{8} << 20;
#else
constexpr std::size_t kHelperStack = std::size_t{512} << 10;
#endif
constexpr std::uint64_t kHelperMemory = kHelperStack + (std::uint64_t{4} << 20);
constexpr std::uint64_t kHelperFiles = 4;
// What the main thread keeps for itself: the files it holds open during a run, and half of the
// address space left, for its lists and tables.
constexpr std::uint64_t kMainFiles = 16;
// Each arena of the allocator reserves this much address space (glibc's HEAP_MAX_SIZE).
constexpr std::uint64_t kArenaReserve = std::uint64_t{64} << 20;
// More arenas than this gain the helpers nothing: their small blocks come from caches of each
// thread's own, and they hold few large ones.
constexpr int kMostArenas = 8;
// Helpers for work that waits on the device, at first.
constexpr int kMostDeviceThreads = 32;
// Helpers for work that waits on calls slow to answer (a network share), at most: the pool grows
// towards them only while its helpers wait and work still finds none of them free.
constexpr int kMostWaitingThreads = 128;

// The soft limit of resource, or 0 when there is none.
std::uint64_t soft_limit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// The address space the process holds now.
std::uint64_t address_space_used() {
#ifdef __linux__
    if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
        unsigned long long pages = 0;
        const bool read = std::fscanf(statm, "%llu", &pages) == 1;
        std::fclose(statm);
        if (read) {
            return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        }
    }
#endif
    return 0;
}

// The files the process holds open now.
std::uint64_t files_open() {
    std::uint64_t count = 3;
#ifdef __linux__
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        count = 0;
        while (const dirent* entry = ::readdir(dir)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(dir);
    }
#endif
    return count;
}

// The address space that a limit leaves for helpers and arenas: half of what the process does not
// hold yet, the rest being for the main thread's lists and tables.
std::uint64_t room_for_helpers(std::uint64_t address_limit) {
    const std::uint64_t used = address_space_used();
    return address_limit > used ? (address_limit - used) / 2 : 1;
}

// Of wanted helpers, as many as the process's limits leave room for.
int helpers_within_limits(int wanted) {
    auto helpers = static_cast<std::uint64_t>(std::max(wanted, 0));
    if (const std::uint64_t limit = soft_limit(RLIMIT_AS); limit != 0) {
        helpers = std::min(helpers, room_for_helpers(limit) / kHelperMemory);
    }
    if (const std::uint64_t limit = soft_limit(RLIMIT_NOFILE); limit != 0) {
        const std::uint64_t taken = files_open() + kMainFiles;
        helpers = std::min(helpers, limit > taken ? (limit - taken) / kHelperFiles : 0);
    }
    return static_cast<int>(helpers);
}

// The allocator's arenas: a few, and under a limit of the address space only what it leaves room
// for beside the helpers, at least the main one.
void limit_arenas() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    std::uint64_t arenas = kMostArenas;
    if (const std::uint64_t limit = soft_limit(RLIMIT_AS); limit != 0) {
        arenas = std::clamp<std::uint64_t>(room_for_helpers(limit) / 2 / kArenaReserve, 1, arenas);
    }
    mallopt(M_ARENA_MAX, static_cast<int>(arenas));
#endif
}

}  // namespace

int file_pool_device_threads() {
    static const int threads =
        file_pool_threads() == 0
            ? 0
            : std::max(file_pool_threads(), helpers_within_limits(kMostDeviceThreads));
    return threads;
}

int file_pool_waiting_threads() {
    static const int threads =
        file_pool_threads() == 0
            ? 0
            : std::max(file_pool_device_threads(), helpers_within_limits(kMostWaitingThreads));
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
        file_pool().grow_for_waiting_work(file_pool_device_threads(), file_pool_waiting_threads());
    } else if (cpu * 5 > wall * 4) {
        file_pool().set_max_threads(file_pool_threads());
    }
}

namespace {

// The time this thread has spent on a core or ready for one: what it did not spend waiting on a
// device. A busy machine keeps a ready thread off the cores, which is no reason for more threads,
// so the wait for a core counts here too where the system tells it (schedstat). The time on a core
// comes from the thread's own clock, which is exact: schedstat tells it only as of the thread's
// last tick or switch, so a short piece of work right after a wake-up, as most pieces of a helper
// are, would show next to none of its time there and pass for work that waits.
std::int64_t core_time_ns() {
    const std::int64_t on_core = now_ns(CLOCK_THREAD_CPUTIME_ID);
#ifdef __linux__
    thread_local const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[96];
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        if (n > 0) {
            text[n] = '\0';
            unsigned long long stale_on_core = 0;
            unsigned long long ready = 0;
            if (std::sscanf(text, "%llu %llu", &stale_on_core, &ready) == 2) {
                return on_core + static_cast<std::int64_t>(ready);
            }
        }
    }
#endif
    return on_core;
}

}  // namespace

std::int64_t helper_core_time_ns() {
    return core_time_ns();
}

HelperClock::HelperClock() : wall_ns_(now_ns(CLOCK_MONOTONIC)), core_ns_(core_time_ns()) {}

HelperClock::~HelperClock() {
    note_helper_work(now_ns(CLOCK_MONOTONIC) - wall_ns_, core_time_ns() - core_ns_);
}

int file_pool_threads() {
    static const int threads = file_pool().first_threads();
    return threads;
}

namespace {

// Calls made together on the pool, for a caller that waits for all of them (FileSystem's
// ManyCalls): the caller makes calls too, so none waits behind other work of the pool, and a
// helper that comes once every call is taken does nothing.
void many_calls_on_pool(std::size_t count, const std::function<void(std::size_t)>& each) {
    struct Shared {
        std::size_t count = 0;
        const std::function<void(std::size_t)>* each = nullptr;
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable all_done;
        std::size_t done = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->count = count;
    shared->each = &each;
    // each is called only for an index taken below count, and the caller waits for every such
    // call: a helper that comes later touches nothing but the shared counts.
    const auto make_calls = [](Shared& s) {
        for (std::size_t i = s.next.fetch_add(1); i < s.count; i = s.next.fetch_add(1)) {
            (*s.each)(i);
            const std::lock_guard lock(s.mutex);
            if (++s.done == s.count) {
                s.all_done.notify_all();
            }
        }
    };
    const auto helpers =
        std::min<std::size_t>(count - std::min<std::size_t>(count, 1),
                              static_cast<std::size_t>(std::max(file_pool().max_threads(), 0)));
    for (std::size_t h = 0; h < helpers; ++h) {
        // Before other work: a thread waits for these.
        start_on_file_pool(
            [shared, make_calls] {
                const HelperClock clock;
                make_calls(*shared);
            },
            1);
    }
    make_calls(*shared);
    std::unique_lock lock(shared->mutex);
    shared->all_done.wait(lock, [&shared] { return shared->done == shared->count; });
}

}  // namespace

FilePool::FilePool() {
    // One core stays with the window, whose thread decides every step.
    const int wanted = helpers_within_limits(std::clamp(usable_cores() - 1, 0, 31));
    limit_arenas();
    pthread_atfork(&FilePool::before_fork, &FilePool::after_fork_in_parent,
                   &FilePool::after_fork_in_child);
    std::lock_guard lock(mutex_);
    while (threads_ < wanted && spawn()) {
    }
    first_threads_ = threads_;
    max_ = std::max(1, threads_);
    if (threads_ > 0) {
        FileSystem::set_many_calls(&many_calls_on_pool);
    }
}

int FilePool::max_threads() const {
    std::lock_guard lock(mutex_);
    return max_;
}

void FilePool::set_max_threads(int count) {
    std::lock_guard lock(mutex_);
    resize(count);
}

void FilePool::resize(int count) {
    max_ = std::max(1, count);
    // Work that waits gets the helpers it may have now.
    std::size_t waiting = 0;
    for (const auto& [priority, work] : queue_) {
        waiting += work.size();
    }
    while (threads_ < max_ && static_cast<std::size_t>(idle_) < waiting && spawn()) {
        --waiting;
    }
    wake_.notify_all();
}

void FilePool::grow_for_waiting_work(int floor, int ceiling) {
    std::lock_guard lock(mutex_);
    int count = std::max(floor, max_);
    // Every helper at work and work still queued: calls slow to answer are best many at once.
    if (max_ >= floor && busy_ >= max_ && !queue_.empty()) {
        count = std::max(count, std::min(ceiling, max_ * 2));
    }
    resize(count);
}

void FilePool::start(std::function<void()> work, int priority) {
    std::lock_guard lock(mutex_);
    queue_[priority].push_back(std::move(work));
    if (busy_ >= max_) {
        return;  // a helper takes it when one is done
    }
    if (idle_ > 0) {
        wake_.notify_one();
    } else if (threads_ < max_) {
        // When the system gives no more, the helpers there are take the work in turn.
        spawn();
    }
}

bool FilePool::spawn() {
    if (no_more_threads_) {
        return false;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_attr_setstacksize(&attributes, kHelperStack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // A new thread starts with the signals of its maker blocked: a helper takes none.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread{};
    const bool started = pthread_create(&thread, &attributes, &FilePool::serve_thread, this) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
    if (!started) {
        // Too little memory or too many threads: the pool stays as it is, and its helpers do
        // the work.
        no_more_threads_ = true;
        return false;
    }
    ++threads_;
    return true;
}

void* FilePool::serve_thread(void* pool) {
    static_cast<FilePool*>(pool)->serve();
    return nullptr;
}

void FilePool::serve() {
    own_file_table();
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        if (idle_ == threads_) {
            settled_.notify_all();
        }
        wake_.wait(lock, [this] { return !queue_.empty() && busy_ < max_; });
        --idle_;
        auto first = queue_.begin();
        std::function<void()> work = std::move(first->second.front());
        first->second.pop_front();
        if (first->second.empty()) {
            queue_.erase(first);
        }
        ++busy_;
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
        --busy_;
    }
}

// The one pool, once made; the handlers of fork() reach it here.
std::atomic<FilePool*> the_pool{nullptr};

FilePool& file_pool() {
    // Lives as long as the process, as its helpers do.
    static FilePool* const pool = [] {
        auto* made = new FilePool;
        the_pool.store(made);
        return made;
    }();
    return *pool;
}

// A child of fork() has only the thread that forked: the helpers stay with the parent. The lock is
// held across the fork, so that no helper holds it in the child's copy, where nobody would give it
// back. The child's pool then starts empty and starts no helper: its work is done by the threads
// that take its results, and nothing waits on helpers that are not there.
void FilePool::before_fork() {
    if (FilePool* pool = the_pool.load()) {
        std::unique_lock lock(pool->mutex_);
        // A helper that is starting, or has just done its work, may be in the allocator, and a
        // child would keep the allocator's locks that the helper held then (the sanitizers'
        // allocator gives them back to nobody). Such steps end within moments, so the fork waits
        // for every helper to wait for work. Work that takes longer, such as a reader waiting for
        // the comparison, is not waited for beyond a moment.
        pool->settled_.wait_for(lock, std::chrono::milliseconds(200),
                                [pool] { return pool->idle_ == pool->threads_; });
        lock.release();
    }
}

void FilePool::after_fork_in_parent() {
    if (FilePool* pool = the_pool.load()) {
        pool->mutex_.unlock();
    }
}

void FilePool::after_fork_in_child() {
    FilePool* pool = the_pool.load();
    if (pool == nullptr) {
        return;
    }
    // The helpers that waited for work are counted in the condition's copy: it is made anew, not
    // woken, since a wake-up would wait for waiters that no longer exist.
    new (&pool->wake_) std::condition_variable;
    new (&pool->settled_) std::condition_variable;
    pool->queue_.clear();
    pool->threads_ = 0;
    pool->idle_ = 0;
    pool->busy_ = 0;
    pool->no_more_threads_ = true;
    pool->mutex_.unlock();
    // With no helper, calls made together are made in turn.
    FileSystem::set_many_calls(nullptr);
}

void start_on_file_pool(std::function<void()> work, int priority) {
    file_pool().start(std::move(work), priority);
}

}  // namespace quorlin
