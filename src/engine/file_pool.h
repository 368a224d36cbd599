#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorlin {

// The one pool of helper threads for all file work of a run: listing folders ahead of the scan,
// probing files and reading blocks ahead of the main loop; the export composes its text on it too.
// Helpers only read, through the const FileSystem, into buffers of their own; the window's thread
// decides everything that shows.
//
// Its size comes from the cores the process may use (an affinity mask or a container can make them
// fewer than the machine has): one stays with the window. On a single core there are no helpers,
// and the main thread does all the work. The limits of the process make them fewer still: each
// helper needs room in its address space and a few open files, and where the limits leave too
// little for one there are none.
//
// Once made, it also makes the status calls of a listing without entry types side by side, where
// they are slow (FileSystem::set_many_calls): the thread that lists makes some of them itself and
// waits for the rest.
//
// Helpers are plain threads with small stacks and no event loop; they take no signal, so that an
// interrupt reaches the main thread, and they share a few allocation arenas instead of each
// reserving its own.
class FilePool {
public:
    FilePool(const FilePool&) = delete;
    FilePool& operator=(const FilePool&) = delete;

    // The helpers at work at once, at most.
    int max_threads() const;
    // More helpers are started as work needs them, up to count; fewer finish what they are at.
    void set_max_threads(int count);
    // Sizing for work whose helpers mostly wait: at least floor helpers; while every helper is at
    // work and more work is queued, twice as many as now, up to ceiling.
    void grow_for_waiting_work(int floor, int ceiling);
    // Queues work; a higher priority is begun first, work of one priority in its order.
    void start(std::function<void()> work, int priority);
    // The helpers started when the pool was made.
    int first_threads() const { return first_threads_; }

private:
    friend FilePool& file_pool();
    FilePool();
    // The helpers at work at once, at most, now count; helpers are started for work that waits.
    // Under the lock.
    void resize(int count);
    // Starts one more helper; false when the system gives no more threads. Under the lock.
    bool spawn();
    void serve();
    static void* serve_thread(void* pool);
    // The handlers of fork(): see file_pool.cpp.
    static void before_fork();
    static void after_fork_in_parent();
    static void after_fork_in_child();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;  // every helper waits for work
    std::map<int, std::deque<std::function<void()>>, std::greater<>> queue_;
    int threads_ = 0;  // helpers started
    int idle_ = 0;     // helpers waiting for work
    int busy_ = 0;     // helpers at work
    int max_ = 0;
    bool no_more_threads_ = false;  // the system refused one: the pool stays as large as it is
    int first_threads_ = 0;
};

// The pool, made at the first call, with its first helpers started.
FilePool& file_pool();
// Queues work on file_pool(); a higher priority is begun first. Each helper keeps a table of open
// files of its own (own_file_table), so that helpers opening many small files at once do not wait
// on each other's opens and closes: work on the pool uses only files it opens itself.
void start_on_file_pool(std::function<void()> work, int priority = 0);

// The helpers file_pool() runs at once while its work keeps them on a core; 0 on a single core.
int file_pool_threads();
// The helpers it runs at once while its work mostly waits on the device (a cold cache): reads
// that wait are best many at a time, so that the device always has some to do.
int file_pool_device_threads();
// The helpers it runs at once, at most, while its work waits on calls slow to answer (a network
// share), where the number of calls in flight, not the cores, sets the speed.
int file_pool_waiting_threads();
// Tells the pool how long a piece of its work took and how much of that its helper spent on a
// core or ready for one (the rest it waited on a device). The pool runs file_pool_device_threads()
// helpers while recent work spent less than half its time so, and doubles them from there, up to
// file_pool_waiting_threads(), while such work still finds every helper at work and more queued;
// it runs file_pool_threads() again once its work spends most of its time so.
void note_helper_work(std::int64_t wall_ns, std::int64_t core_ns);

// The time the calling thread has spent on a core or ready for one, in nanoseconds: what a
// HelperClock counts as not waiting on a device.
std::int64_t helper_core_time_ns();

// Measures one piece of a helper's work for note_helper_work.
class HelperClock {
public:
    HelperClock();
    ~HelperClock();
    HelperClock(const HelperClock&) = delete;
    HelperClock& operator=(const HelperClock&) = delete;

private:
    std::int64_t wall_ns_;
    std::int64_t core_ns_;
};

// One piece of work for file_pool() that is done either by a helper or by the thread that needs
// its result, whichever comes to it first: a result is never waited for while its work is still
// queued behind other work in the pool. Not started, the work is simply done by take().
//
// Destroying a task that a helper has begun waits for that helper; a task no helper has begun is
// then never run. Its work may therefore refer to anything that outlives the task.
template <typename Result>
class PoolTask {
public:
    explicit PoolTask(std::function<Result()> work)
        : state_(std::make_shared<State>(std::move(work))) {}
    ~PoolTask() { settle(); }
    PoolTask(PoolTask&&) noexcept = default;
    PoolTask& operator=(PoolTask&& other) noexcept {
        if (this != &other) {
            settle();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    PoolTask(const PoolTask&) = delete;
    PoolTask& operator=(const PoolTask&) = delete;

    // Queues the work on file_pool(); a higher priority is begun first.
    void start(int priority = 0) { launcher().start(priority); }
    // Does the work here unless somebody has begun it; true when it did.
    bool run_here() { return state_->run_by_caller(); }
    // True when no helper is at it any more: take() returns at once.
    bool ready() const { return state_->ready(); }
    // Returns once nobody is at the work; begun by nobody, it stays undone.
    void wait() const { state_->wait(); }
    // The result, done here if nobody has begun the work, else waited for. Once only.
    Result take() {
        state_->run_by_caller();
        state_->wait();
        return std::move(*state_->result);
    }

private:
    enum class Owner { Nobody, Helper, Caller };
    struct State {
        explicit State(std::function<Result()> w)
            : work(std::move(w)), done(promise.get_future()) {}
        bool claim(Owner by) {
            Owner expected = Owner::Nobody;
            return owner.compare_exchange_strong(expected, by, std::memory_order_acq_rel);
        }
        void run_by_helper() {
            if (claim(Owner::Helper)) {
                {
                    const HelperClock clock;
                    result.emplace(work());
                }
                promise.set_value();
            }
        }
        bool run_by_caller() {
            if (!claim(Owner::Caller)) {
                return false;
            }
            result.emplace(work());
            return true;
        }
        bool ready() const {
            return owner.load(std::memory_order_acquire) == Owner::Caller ||
                   done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }
        void wait() const {
            if (owner.load(std::memory_order_acquire) == Owner::Helper) {
                done.wait();
            }
        }

        std::function<Result()> work;
        std::atomic<Owner> owner = Owner::Nobody;
        std::optional<Result> result;
        std::promise<void> promise;
        std::shared_future<void> done;
    };

public:
    // Starts the work on file_pool() as start() does, from any thread: work that starts more work
    // spreads the starts, each of which wakes a helper and costs the thread that asks for it. Once
    // the task is gone, its launcher starts nothing.
    class Launcher {
    public:
        void start(int priority = 0) const {
            if (std::shared_ptr<State> state = state_.lock()) {
                start_on_file_pool([state = std::move(state)] { state->run_by_helper(); },
                                   priority);
            }
        }

    private:
        friend class PoolTask;
        explicit Launcher(std::weak_ptr<State> state) : state_(std::move(state)) {}
        std::weak_ptr<State> state_;
    };
    Launcher launcher() const { return Launcher(state_); }

private:
    // Afterwards no helper is at the work, nor will any begin it.
    void settle() {
        if (state_) {
            state_->claim(Owner::Caller);
            state_->wait();
            state_.reset();
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace quorlin
