/*
 * Gives the rest of the program one replaceable table of operating system calls. Each entry is a
 * captureless lambda that forwards its arguments; where the platform lacks a call, a hint reports
 * success, the data sync falls back to fsync and the others fail with ENOSYS. The table is filled
 * by position, so its order must match the members of SystemCalls: two neighbours of one type,
 * such as stat and lstat, would swap without a compile error. Callers reach the table through an
 * atomic pointer that starts at the real calls and can be exchanged.
 */
#include "platform/system_calls.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/openat2.h>
#include <sched.h>
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace quorlin {

namespace {

// open is variadic, and stat and its kin may be macros or inline wrappers: each gets a plain
// function of the table's type.
const SystemCalls kRealCalls{
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int dir_fd, const char* name, int flags, mode_t mode) {
        return ::openat(dir_fd, name, flags, mode);
    },
    [](int fd) { return ::close(fd); },
    [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); },
    [](int fd, void* buffer, size_t count, off_t offset) {
        return ::pread(fd, buffer, count, offset);
    },
    [](int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); },
    [](int fd, struct stat* st) { return ::fstat(fd, st); },
    [](const char* path, struct stat* st) { return ::stat(path, st); },
    [](const char* path, struct stat* st) { return ::lstat(path, st); },
    [](int dir_fd, const char* name, struct stat* st, int flags) {
        return ::fstatat(dir_fd, name, st, flags);
    },
    [](const char* path) { return ::opendir(path); },
    [](DIR* dir) { return ::readdir(dir); },
    [](DIR* dir) { return ::closedir(dir); },
    [](int fd, const void* buffer, size_t count, off_t offset) {
        return ::pwrite(fd, buffer, count, offset);
    },
    [](int fd) {
#if defined(__linux__)
        // Leaves out metadata that reading the data back does not need, such as the times; the
        // separate fsync entry flushes that too.
        return ::fdatasync(fd);
#else
        return ::fsync(fd);
#endif
    },
    [](int fd, off_t length) { return ::ftruncate(fd, length); },
    [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); },
    [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
    [](int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path, int flags) {
        return ::linkat(old_dir_fd, old_path, new_dir_fd, new_path, flags);
    },
    [](const char* old_path, const char* new_path) { return ::rename(old_path, new_path); },
    [](const char* path) { return ::unlink(path); },
    [](const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); },
    [](const char* path, char* buffer, size_t size) { return ::readlink(path, buffer, size); },
    [](int fd, off_t offset, off_t length, int advice) {
#if defined(POSIX_FADV_NORMAL)
        return ::posix_fadvise(fd, offset, length, advice);
#else
        static_cast<void>(fd), static_cast<void>(offset), static_cast<void>(length);
        static_cast<void>(advice);
        // posix_fadvise returns its error number directly, so 0 means success and errno plays no
        // part.
        return 0;
#endif
    },
    [](int fd, off_t offset, off_t length) {
#if defined(SYNC_FILE_RANGE_WRITE)
        // This flag alone starts the writing without waiting for its end, so it does not replace a
        // sync.
        return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
        static_cast<void>(fd), static_cast<void>(offset), static_cast<void>(length);
        return 0;
#endif
    },
    [] {
#if defined(__linux__)
        return ::unshare(CLONE_FILES);
#else
        errno = ENOSYS;
        return -1;
#endif
    },
    [](unsigned first, unsigned last) {
#if defined(__linux__)
        // Both ends are included: 3 and 5 close 3, 4 and 5. In a table still shared with other
        // threads the handles would close for them too.
        return ::close_range(first, last, 0);
#else
        static_cast<void>(first), static_cast<void>(last);
        errno = ENOSYS;
        return -1;
#endif
    },
    [](int dir_fd, const char* name, mode_t mode) { return ::mkdirat(dir_fd, name, mode); },
    [](int in_fd, off_t* in_offset, int out_fd, off_t* out_offset, size_t count) -> ssize_t {
#if defined(__linux__)
        // May copy fewer bytes than count, so a caller has to go on from the returned length.
        return ::copy_file_range(in_fd, in_offset, out_fd, out_offset, count, 0);
#else
        static_cast<void>(in_fd), static_cast<void>(in_offset), static_cast<void>(out_fd);
        static_cast<void>(out_offset), static_cast<void>(count);
        errno = ENOSYS;
        return -1;
#endif
    },
    [](int fd, const struct timespec times[2]) { return ::futimens(fd, times); },
    [](int fd) { return ::fsync(fd); },
    [](int old_dir_fd, const char* old_name, int new_dir_fd, const char* new_name) {
        return ::renameat(old_dir_fd, old_name, new_dir_fd, new_name);
    },
    [](int dir_fd, const char* name, int flags) { return ::unlinkat(dir_fd, name, flags); },
    [](int dir_fd, const char* path, int flags) -> int {
#if defined(__linux__) && defined(SYS_openat2)
        // Zeroed because openat2 rejects a nonzero mode when the flags create no file.
        struct open_how how {};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
        // A kernel older than the headers also answers -1 with ENOSYS, just like the branch below.
        return static_cast<int>(::syscall(SYS_openat2, dir_fd, path, &how, sizeof how));
#else
        static_cast<void>(dir_fd), static_cast<void>(path), static_cast<void>(flags);
        errno = ENOSYS;
        return -1;
#endif
    },
    []() -> long {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return -1;
        }
        // On Linux RLIM_INFINITY has all bits set, so a plain cast would give -1, the value that
        // reports failure.
        return limit.rlim_cur == RLIM_INFINITY ? LONG_MAX : static_cast<long>(limit.rlim_cur);
    },
};

// Atomic, so that the helpers of a run that a test starts after replacing the calls see them.
std::atomic<const SystemCalls*> active_calls{&kRealCalls};

}  // namespace

const SystemCalls& system_calls() {
    // The acquire pairs with the exchange below: a thread that sees a new table also sees the
    // entries filled in before it was put in place.
    return *active_calls.load(std::memory_order_acquire);
}

const SystemCalls& real_system_calls() {
    return kRealCalls;
}

const SystemCalls* replace_system_calls(const SystemCalls* calls) {
    // Null becomes the real table, so the pointer is never null and system_calls can dereference
    // it unchecked. Passing the returned table back restores it, so replacements nest when undone
    // in reverse order.
    return active_calls.exchange(calls != nullptr ? calls : &kRealCalls, std::memory_order_acq_rel);
}

}  // namespace quorlin
