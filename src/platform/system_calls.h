#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace quorlin {

// The operating system calls that FileSystem, SaveFile and the file tables make, one pointer each,
// so that a test can make a call fail with a chosen errno and see the retry or the error path
// above it. The program always uses the system's own calls; tests put others in place only
// through testing::SystemCallFaults (tests/support/system_call_faults.h), for that object's
// lifetime. Only the signal handling stays outside: a handler may reach no table a test put in.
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
    // What a file written to replace another needs: its writes in place, its way to the disk,
    // its name, and the old file's owner and mode.
    ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
    int (*sync)(int fd);  // the data of the file on the disk: fdatasync where there is one
    int (*ftruncate)(int fd, off_t length);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    int (*linkat)(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
                  int flags);
    int (*rename)(const char* old_path, const char* new_path);
    int (*unlink)(const char* path);
    int (*access)(const char* path, int mode);  // with the effective ids, as open checks them
    ssize_t (*readlink)(const char* path, char* buffer, size_t size);
    // Hints, whose failure changes nothing: how a file will be read (posix_fadvise; returns the
    // error, not -1), and that the disk may start writing a range of it (sync_file_range where
    // there is one, else nothing).
    int (*advise)(int fd, off_t offset, off_t length, int advice);
    int (*start_writeback)(int fd, off_t offset, off_t length);
    // A table of open files of the calling thread's own (unshare of the files; -1 with ENOSYS where
    // there is none), and the closing of a range of handles in it (close_range, or ENOSYS).
    int (*unshare_files)();
    int (*close_range)(unsigned first, unsigned last);
    // What copying a file beside its target needs: the folders on the way, the kernel's copy of
    // the bytes (copy_file_range, or -1 with ENOSYS where there is none), the copy's times, its
    // way to the disk with its metadata, and its names by folder handle.
    int (*mkdirat)(int dir_fd, const char* name, mode_t mode);
    ssize_t (*copy_range)(int in_fd, off_t* in_offset, int out_fd, off_t* out_offset, size_t count);
    int (*futimens)(int fd, const struct timespec times[2]);
    int (*fsync)(int fd);
    int (*renameat)(int old_dir_fd, const char* old_name, int new_dir_fd, const char* new_name);
    int (*unlinkat)(int dir_fd, const char* name, int flags);
    // A folder below an open one by its path there, opened without following any link on the way
    // nor leaving the folder (openat2 with RESOLVE_NO_SYMLINKS and RESOLVE_BENEATH; -1 with ENOSYS
    // where there is none): one call in place of one for each name.
    int (*open_beneath)(int dir_fd, const char* path, int flags);
    // How many handles the process may hold open (the soft RLIMIT_NOFILE), or -1: what an action
    // that keeps many files open at once sizes its batches by.
    long (*open_files_limit)();
};

// The calls in use.
const SystemCalls& system_calls();
// The system's own calls.
const SystemCalls& real_system_calls();
// Puts calls in place, or the system's own again for nullptr, and returns the table that was in
// use. Only while no other thread is inside FileSystem; calls must outlive their use.
const SystemCalls* replace_system_calls(const SystemCalls* calls);

}  // namespace quorlin
