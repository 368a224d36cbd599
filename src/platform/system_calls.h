#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace quorlin {

// The operating system calls that FileSystem makes, one pointer each, so that a test can make a
// call fail with a chosen errno and see the retry or the error path above it. The program always
// uses the system's own calls; tests put others in place only through testing::SystemCallFaults
// (tests/support/system_call_faults.h), for that object's lifetime.
struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int dir_fd, const char* name, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*fstat)(int fd, struct stat* st);
    int (*stat)(const char* path, struct stat* st);
    int (*lstat)(const char* path, struct stat* st);
    int (*fstatat)(int dir_fd, const char* name, struct stat* st, int flags);
    DIR* (*opendir)(const char* path);
    dirent* (*readdir)(DIR* dir);
    int (*closedir)(DIR* dir);
};

// The calls in use.
const SystemCalls& system_calls();
// The system's own calls.
const SystemCalls& real_system_calls();
// Puts calls in place, or the system's own again for nullptr, and returns the table that was in
// use. Only while no other thread is inside FileSystem; calls must outlive their use.
const SystemCalls* replace_system_calls(const SystemCalls* calls);

}  // namespace quorlin
