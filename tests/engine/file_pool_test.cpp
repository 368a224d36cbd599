#include "engine/file_pool.h"

#include "platform/file_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <future>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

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
    EXPECT_EQ(file_pool().max_threads(), file_pool_device_threads());
    // ... work between the two leaves the pool as it is ...
    note_helper_work(100 * kMs, 60 * kMs);
    EXPECT_EQ(file_pool().max_threads(), file_pool_device_threads());
    // ... and work that keeps its helpers on a core gets one helper per core again.
    note_helper_work(100 * kMs, 95 * kMs);
    EXPECT_EQ(file_pool().max_threads(), file_pool_threads());
}

// A helper's pieces of work are short and mostly begin as it wakes up: each must count the time
// it kept its thread on a core (or ready for one), or work that never waits passes for work that
// waits on the device, and the pool grows for nothing. Pieces that only compute, each right after
// a sleep, must count at least half their time, the share below which the pool takes them for
// work that waits.
TEST(FilePool, ShortPiecesOfWorkAfterASleepCountTheirTimeOnACore) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kPiece = std::chrono::microseconds(250);
    std::int64_t wall = 0;
    std::int64_t core = 0;
    for (int piece = 0; piece < 40; ++piece) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::int64_t core_before = helper_core_time_ns();
        const Clock::time_point began = Clock::now();
        while (Clock::now() - began < kPiece) {
        }
        core += helper_core_time_ns() - core_before;
        wall += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - began).count();
    }
    EXPECT_GE(core * 2, wall) << "core " << core << " ns of " << wall << " ns";
}

// Work that waits on calls slow to answer (a share) and still finds every helper at work gets
// twice the helpers, up to file_pool_waiting_threads(); work that waits but finds a helper free
// gets no more.
TEST(FilePool, WaitingWorkThatFindsNoHelperFreeDoublesTheHelpers) {
    if (file_pool_threads() == 0) {
        GTEST_SKIP() << "one core: no helpers";
    }
    ASSERT_GE(file_pool_waiting_threads(), 2 * file_pool_device_threads());
    note_helper_work(100 * kMs, 5 * kMs);
    ASSERT_EQ(file_pool().max_threads(), file_pool_device_threads());
    // Nothing queued: the pool stays as it is.
    note_helper_work(100 * kMs, 5 * kMs);
    EXPECT_EQ(file_pool().max_threads(), file_pool_device_threads());

    std::promise<void> go;
    const std::shared_future<void> gone = go.get_future().share();
    std::atomic<int> at_work{0};
    const int helpers = file_pool_device_threads();
    // Every helper at work, one after the other, and one more piece of work queued.
    for (int i = 0; i < helpers + 1; ++i) {
        start_on_file_pool([&at_work, gone] {
            ++at_work;
            gone.wait();
        });
        while (i < helpers && at_work.load() <= i) {
            std::this_thread::yield();
        }
    }
    note_helper_work(100 * kMs, 5 * kMs);
    EXPECT_EQ(file_pool().max_threads(),
              std::min(2 * file_pool_device_threads(), file_pool_waiting_threads()));
    go.set_value();
    while (at_work.load() < helpers + 1) {
        std::this_thread::yield();
    }
    // Work that keeps its helpers on a core gets one helper per core again.
    note_helper_work(100 * kMs, 95 * kMs);
    EXPECT_EQ(file_pool().max_threads(), file_pool_threads());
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

// Helpers open and close files on tables of their own; the thread that started the work keeps
// the process's.
TEST(FilePool, HelpersKeepTablesOfOpenFilesOfTheirOwn) {
    if (file_pool_threads() == 0) {
        GTEST_SKIP() << "one core: no helpers";
    }
    bool system_allows = false;
    std::thread([&system_allows] { system_allows = own_file_table(); }).join();
    if (!system_allows) {
        GTEST_SKIP() << "this system gives no thread a table of its own";
    }
    std::promise<bool> own_there;
    start_on_file_pool([&own_there] { own_there.set_value(has_own_file_table()); });
    EXPECT_TRUE(own_there.get_future().get());
    // The same for a task, once a helper has begun it.
    std::promise<void> begun;
    PoolTask<bool> task([&begun] {
        begun.set_value();
        return has_own_file_table();
    });
    task.start();
    begun.get_future().wait();
    EXPECT_TRUE(task.take());
    EXPECT_FALSE(has_own_file_table());
}

// Helpers take no signal, so that an interrupt (Ctrl+C) reaches the main thread, where it cuts
// short a write that waits on a full pipe, rather than a helper that has nothing to do with it.
TEST(FilePool, HelpersTakeNoSignal) {
    if (file_pool_threads() == 0) {
        GTEST_SKIP() << "one core: no helpers";
    }
    std::promise<sigset_t> mask;
    start_on_file_pool([&mask] {
        sigset_t blocked;
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        mask.set_value(blocked);
    });
    const sigset_t blocked = mask.get_future().get();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        EXPECT_EQ(sigismember(&blocked, signal), 1) << signal;
    }
}

// A process forked while the helpers queue and take work (as the tests that drop privileges fork
// from a busy process) gets a pool it can use: nobody holds its lock, and its work is done by the
// thread that takes the result.
TEST(FilePool, AForkedChildDoesItsWorkWhileTheParentsHelpersAreBusy) {
    if (file_pool_threads() == 0) {
        GTEST_SKIP() << "one core: no helpers";
    }
    std::atomic<bool> busy{true};
    std::thread starter([&busy] {
        while (busy.load()) {
            std::vector<PoolTask<int>> tasks;
            for (int i = 0; i < 64; ++i) {
                tasks.emplace_back([i] { return i; });
                tasks.back().start();
            }
            for (PoolTask<int>& task : tasks) {
                task.take();
            }
        }
    });
    int stuck = 0;
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(5);  // a child that hangs ends, and counts as stuck
            PoolTask<int> task([] { return 42; });
            task.start();
            _exit(task.take() == 42 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++stuck;
            break;
        }
    }
    busy.store(false);
    starter.join();
    EXPECT_EQ(stuck, 0);
}

}  // namespace
}  // namespace quorlin
