#include "platform/file_table.h"

#include "support/temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// What a thread with a table of its own sees of the process's files, and the process of its own.
TEST(FileTable, AThreadOfItsOwnTableSharesNoFileWithTheProcess) {
    testing::TempTree tree;
    tree.file("f", "bytes");
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);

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
    if (!own) {
        GTEST_SKIP() << "this system gives no thread a table of its own";
    }
}

}  // namespace
}  // namespace quorlin
