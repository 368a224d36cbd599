#include "platform/file_table.h"

#include "support/system_call_faults.h"
#include "support/temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// What a thread with a table of its own sees of the process's files, and the process of its own.
// Returns false when the system gives no thread a table of its own.
bool expect_a_table_that_shares_no_file() {
    testing::TempTree tree;
    tree.file("f", "bytes");
    int pipe_ends[2];
    EXPECT_EQ(::pipe(pipe_ends), 0);

    bool own = false;
    bool owned_before = true;
    bool again = false;
    bool pipe_open_there = true;
    bool stdio_open_there = false;
    int opened_there = -1;
    struct stat opened_file {};
    std::promise<void> looked;
    std::promise<void> checked;
    // The thread stays while the test checks the process's side: its table goes with it.
    std::thread thread([&] {
        owned_before = has_own_file_table();
        own = own_file_table();
        if (own) {
            again = own_file_table() && has_own_file_table();
            pipe_open_there = is_open(pipe_ends[0]) || is_open(pipe_ends[1]);
            stdio_open_there = is_open(0) && is_open(1) && is_open(2);
            opened_there = ::open(tree.native("f").constData(), O_RDONLY | O_CLOEXEC);
            ::fstat(opened_there, &opened_file);
        }
        looked.set_value();
        checked.get_future().wait();
        if (opened_there >= 0) {
            ::close(opened_there);
        }
    });
    looked.get_future().wait();
    EXPECT_FALSE(has_own_file_table());  // the test's own thread still shares the process's
    if (own) {
        EXPECT_FALSE(owned_before);
        EXPECT_TRUE(again);
        EXPECT_FALSE(pipe_open_there);
        EXPECT_TRUE(stdio_open_there);
        // The file the thread opened is not open under its number here.
        EXPECT_GE(opened_there, 0);
        struct stat here {};
        EXPECT_FALSE(::fstat(opened_there, &here) == 0 && here.st_ino == opened_file.st_ino &&
                     here.st_dev == opened_file.st_dev);
        // The thread keeps no copy of the pipe's end: closing it here ends the pipe.
        EXPECT_EQ(::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK), 0);
        ::close(pipe_ends[1]);
        char byte = 0;
        EXPECT_EQ(::read(pipe_ends[0], &byte, 1), 0);
    } else {
        ::close(pipe_ends[1]);
    }
    checked.set_value();
    thread.join();
    ::close(pipe_ends[0]);
    return own;
}

TEST(FileTable, AThreadOfItsOwnTableSharesNoFileWithTheProcess) {
    if (!expect_a_table_that_shares_no_file()) {
        GTEST_SKIP() << "this system gives no thread a table of its own";
    }
}

// A system older than close_range: the copies are closed one by one, as the thread's table
// lists them.
TEST(FileTable, WithoutCloseRangeTheCopiesAreClosedAsListed) {
    testing::SystemCallFaults faults;
    faults.fail(testing::SystemCallFaults::Call::CloseRange, ENOSYS);
    if (!expect_a_table_that_shares_no_file()) {
        GTEST_SKIP() << "this system gives no thread a table of its own";
    }
    EXPECT_EQ(faults.count(testing::SystemCallFaults::Call::CloseRange), 1);
    EXPECT_EQ(faults.count(testing::SystemCallFaults::Call::Opendir), 1);
}

// A sandbox that forbids a table of one's own: the thread goes on with the process's, its files
// all there, and does not ask again.
TEST(FileTable, AThreadRefusedATableOfItsOwnSharesTheProcesssTable) {
    using Call = testing::SystemCallFaults::Call;
    testing::SystemCallFaults faults;
    faults.fail(Call::UnshareFiles, EPERM);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    bool own = true;
    bool again = true;
    bool pipe_open_there = false;
    std::thread thread([&] {
        own = own_file_table();
        again = own_file_table() || has_own_file_table();
        pipe_open_there = is_open(pipe_ends[0]) && is_open(pipe_ends[1]);
    });
    thread.join();
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    EXPECT_FALSE(own);
    EXPECT_FALSE(again);
    EXPECT_TRUE(pipe_open_there);
    EXPECT_EQ(faults.count(Call::UnshareFiles), 1);
    EXPECT_EQ(faults.count(Call::CloseRange), 0);
}

}  // namespace
}  // namespace quorlin
