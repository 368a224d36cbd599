/*
 * Puts a table of system calls in place of the program's own, whose entries can be made to wait,
 * send a signal or fail before they pass on to the real call. The methods of SystemCallFaults
 * mostly just change state shared by the whole process, under one mutex; the table's entries read
 * that state as calls arrive, chiefly through take_fault. Because the state is shared, only one
 * SystemCallFaults may live at a time. Its constructor resets the state and installs the table,
 * and its destructor lets waiting calls go and takes the table out again.
 */
#include "support/system_call_faults.h"

#include "platform/file_table.h"
#include "platform/system_calls.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorlin::testing {

namespace {

using Call = SystemCallFaults::Call;

// The plan for one kind of call. take_fault applies its parts in a fixed order: the hold, the
// signal, the calls to let through (after), then the calls to fail (times).
struct Fault {
    bool holding = false;  // calls wait until passes lets them on
    int passes = 0;
    int waiting = 0;
    int error = 0;
    int after = 0;
    int times = 0;
    // Counts calls on arrival, so those that wait or fail are included.
    int count = 0;
    int signal = 0;  // sent at the call signal_after calls from now; 0: none
    int signal_after = 0;
};

// The calls of a run may come from helper threads, so the faults are taken under a lock.
std::mutex fault_mutex;
// Shared by all kinds of call, so it is signalled with notify_all and each waiter checks its own
// Fault again.
std::condition_variable passes_given;
bool no_types = false;
std::array<Fault, SystemCallFaults::kCallCount> faults;
std::size_t write_limit = 0;  // 0: no limit
bool installed = false;
std::string reads_path;  // empty: every read counts
// A handle is known by the table of open files it belongs to, a thread's own or the process's
// (no thread), and its number in that table.
using Handle = std::pair<std::thread::id, int>;
std::set<Handle> reads_fds;  // the open files of reads_path
bool recording = false;
std::vector<std::string> recorded;

// Threads with their own table may hold the same number for different files, so the thread id
// keeps them apart. Threads on the process's table share the default id, which belongs to no
// thread, so one of them may close what another opened.
Handle handle_of(int fd) {
    return {has_own_file_table() ? std::this_thread::get_id() : std::thread::id(), fd};
}

void note_open(const char* path, int fd) {
    const std::lock_guard lock(fault_mutex);
    // The path is compared as text: another spelling of the same file does not match. A failed
    // open has a negative fd and is left out.
    if (fd >= 0 && !reads_path.empty() && reads_path == path) {
        reads_fds.insert(handle_of(fd));
    }
}

// Must run before the real close. Once the number is free, another thread's open may get it, and a
// late erase would drop that new file's entry.
void note_close(int fd) {
    const std::lock_guard lock(fault_mutex);
    reads_fds.erase(handle_of(fd));
}

// The path of an open folder, so that a file opened by name in it is known by its path.
std::string folder_path(int dir_fd) {
    char target[PATH_MAX];
    // thread-self rather than self, because the calling thread may have a file table of its own.
    const std::string link = "/proc/thread-self/fd/" + std::to_string(dir_fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    // readlink writes no terminating zero, so the length comes from its result. A failure gives an
    // empty string.
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

void note_path(const char* path) {
    const std::lock_guard lock(fault_mutex);
    if (recording) {
        recorded.emplace_back(path);
    }
}

bool is_recording() {
    const std::lock_guard lock(fault_mutex);
    return recording;
}

void note_path_at(int dir_fd, const char* name) {
    // Asking first saves the readlink when nothing is recorded. The mutex is not recursive, so
    // is_recording has to give it up before note_path takes it.
    if (is_recording()) {
        note_path((folder_path(dir_fd) + '/' + name).c_str());
    }
}

bool read_counts(int fd) {
    const std::lock_guard lock(fault_mutex);
    return reads_path.empty() || reads_fds.count(handle_of(fd)) != 0;
}

// True when this call is to fail; errno is then set. A signal due at this call is sent first.
bool take_fault(Call call) {
    std::unique_lock lock(fault_mutex);
    Fault& fault = faults[static_cast<std::size_t>(call)];
    ++fault.count;
    if (fault.holding) {
        ++fault.waiting;
        passes_given.notify_all();
        // Waiting gives up the mutex, which lets let_pass and release in. A pass given before the
        // call arrived is still there, and the call goes straight on.
        passes_given.wait(lock, [&fault] { return !fault.holding || fault.passes > 0; });
        --fault.waiting;
        // A call freed by release uses up no pass.
        if (fault.holding) {
            --fault.passes;
        }
    }
    // With signal_after at 2, the next two calls lower it to 0 and the third sends the signal.
    if (fault.signal != 0 && fault.signal_after-- == 0) {
        // Cleared before sending, so the signal goes out once, even if its handler makes the same
        // kind of call.
        const int signal = std::exchange(fault.signal, 0);
        // raise returns only after the handler has run in this thread; a handler that makes a call
        // through this table would deadlock on a mutex still held.
        lock.unlock();
        ::raise(signal);
        lock.lock();
    }
    if (fault.after > 0) {
        --fault.after;
        return false;
    }
    if (fault.times == 0) {
        return false;
    }
    // Only zero ends the failures, so a negative times goes on failing calls.
    --fault.times;
    errno = fault.error;
    return true;
}

// The entries are matched to the members of SystemCalls by position, so their order must follow
// that struct. Related entries share one Call, and with it one plan and one count: open and
// openat, for instance, or the four stat calls.
const SystemCalls kFaultyCalls{
    [](const char* path, int flags, mode_t mode) {
        // Noted before the fault is taken, so a path whose open is made to fail is recorded too.
        note_path(path);
        if (take_fault(Call::Open)) {
            return -1;
        }
        const int fd = real_system_calls().open(path, flags, mode);
        note_open(path, fd);
        return fd;
    },
    [](int dir_fd, const char* name, int flags, mode_t mode) {
        note_path_at(dir_fd, name);
        if (take_fault(Call::Open)) {
            return -1;
        }
        const int fd = real_system_calls().openat(dir_fd, name, flags, mode);
        // The name is joined to its folder's path, so that b opened in /tmp/a matches
        // only_reads_of("/tmp/a/b").
        note_open((folder_path(dir_fd) + '/' + name).c_str(), fd);
        return fd;
    },
    [](int fd) {
        note_close(fd);
        const bool fails = take_fault(Call::Close);
        const int error = errno;
        // The descriptor is really closed even when a failure is reported, so it does not leak.
        // The real close may change errno, hence the copy taken before it.
        const int result = real_system_calls().close(fd);
        if (fails) {
            errno = error;
            return -1;
        }
        return result;
    },
    [](int fd, void* buffer, size_t count) -> ssize_t {
        // A read of another file stops at read_counts: it is not counted, held or failed.
        return read_counts(fd) && take_fault(Call::Read)
                   ? -1
                   : real_system_calls().read(fd, buffer, count);
    },
    [](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
        return read_counts(fd) && take_fault(Call::Read)
                   ? -1
                   : real_system_calls().pread(fd, buffer, count, offset);
    },
    [](int fd, const void* buffer, size_t count) -> ssize_t {
        if (take_fault(Call::Write)) {
            return -1;
        }
        std::size_t limit = 0;
        {
            const std::lock_guard lock(fault_mutex);
            limit = write_limit;
        }
        // The limit was copied out so that the real write runs without the mutex. With a limit of
        // 4096, a write of 10000 bytes passes on 4096, and the caller must handle the short
        // result.
        return real_system_calls().write(fd, buffer, limit != 0 && count > limit ? limit : count);
    },
    [](int fd, struct stat* st) {
        return take_fault(Call::Stat) ? -1 : real_system_calls().fstat(fd, st);
    },
    [](const char* path, struct stat* st) {
        note_path(path);
        return take_fault(Call::Stat) ? -1 : real_system_calls().stat(path, st);
    },
    [](const char* path, struct stat* st) {
        note_path(path);
        return take_fault(Call::Stat) ? -1 : real_system_calls().lstat(path, st);
    },
    [](int dir_fd, const char* name, struct stat* st, int flags) {
        note_path_at(dir_fd, name);
        return take_fault(Call::Stat) ? -1 : real_system_calls().fstatat(dir_fd, name, st, flags);
    },
    [](const char* path) -> DIR* {
        note_path(path);
        return take_fault(Call::Opendir) ? nullptr : real_system_calls().opendir(path);
    },
    [](DIR* dir) -> dirent* {
        if (take_fault(Call::Readdir)) {
            // A null result also means the end of the folder; only errno tells the two apart.
            return nullptr;
        }
        dirent* entry = real_system_calls().readdir(dir);
        bool untyped = false;
        {
            const std::lock_guard lock(fault_mutex);
            untyped = no_types;
        }
        if (entry != nullptr && untyped) {
            // Some file systems report DT_UNKNOWN themselves; a caller then has to find the type
            // another way, such as lstat.
            entry->d_type = DT_UNKNOWN;
        }
        return entry;
    },
    [](DIR* dir) {
        const bool fails = take_fault(Call::Closedir);
        const int error = errno;
        const int result = real_system_calls().closedir(dir);
        if (fails) {
            errno = error;
            return -1;
        }
        return result;
    },
    [](int fd, const void* buffer, size_t count, off_t offset) -> ssize_t {
        return take_fault(Call::Write) ? -1 : real_system_calls().pwrite(fd, buffer, count, offset);
    },
    [](int fd) { return take_fault(Call::Sync) ? -1 : real_system_calls().sync(fd); },
    [](int fd, off_t length) {
        return take_fault(Call::Truncate) ? -1 : real_system_calls().ftruncate(fd, length);
    },
    [](int fd, uid_t owner, gid_t group) {
        return take_fault(Call::Chown) ? -1 : real_system_calls().fchown(fd, owner, group);
    },
    [](int fd, mode_t mode) {
        return take_fault(Call::Chmod) ? -1 : real_system_calls().fchmod(fd, mode);
    },
    [](int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path, int flags) {
        return take_fault(Call::Link)
                   ? -1
                   : real_system_calls().linkat(old_dir_fd, old_path, new_dir_fd, new_path, flags);
    },
    [](const char* old_path, const char* new_path) {
        return take_fault(Call::Rename) ? -1 : real_system_calls().rename(old_path, new_path);
    },
    [](const char* path) {
        return take_fault(Call::Unlink) ? -1 : real_system_calls().unlink(path);
    },
    [](const char* path, int mode) {
        return take_fault(Call::Access) ? -1 : real_system_calls().access(path, mode);
    },
    [](const char* path, char* buffer, size_t size) -> ssize_t {
        return take_fault(Call::Readlink) ? -1 : real_system_calls().readlink(path, buffer, size);
    },
    // posix_fadvise gives its error back instead of setting errno.
    [](int fd, off_t offset, off_t length, int advice) {
        return take_fault(Call::Advise) ? errno
                                        : real_system_calls().advise(fd, offset, length, advice);
    },
    [](int fd, off_t offset, off_t length) {
        return take_fault(Call::StartWriteback)
                   ? -1
                   : real_system_calls().start_writeback(fd, offset, length);
    },
    [] { return take_fault(Call::UnshareFiles) ? -1 : real_system_calls().unshare_files(); },
    [](unsigned first, unsigned last) {
        return take_fault(Call::CloseRange) ? -1 : real_system_calls().close_range(first, last);
    },
    [](int dir_fd, const char* name, mode_t mode) {
        return take_fault(Call::Mkdir) ? -1 : real_system_calls().mkdirat(dir_fd, name, mode);
    },
    [](int in_fd, off_t* in_offset, int out_fd, off_t* out_offset, size_t count) -> ssize_t {
        // A failure comes before the real call, so neither offset has moved.
        if (take_fault(Call::CopyRange)) {
            return -1;
        }
        std::size_t limit = 0;
        {
            const std::lock_guard lock(fault_mutex);
            limit = write_limit;
        }
        return real_system_calls().copy_range(in_fd, in_offset, out_fd, out_offset,
                                              limit != 0 && count > limit ? limit : count);
    },
    [](int fd, const struct timespec times[2]) {
        return take_fault(Call::Utimes) ? -1 : real_system_calls().futimens(fd, times);
    },
    [](int fd) { return take_fault(Call::Sync) ? -1 : real_system_calls().fsync(fd); },
    [](int old_dir_fd, const char* old_name, int new_dir_fd, const char* new_name) {
        return take_fault(Call::Rename)
                   ? -1
                   : real_system_calls().renameat(old_dir_fd, old_name, new_dir_fd, new_name);
    },
    [](int dir_fd, const char* name, int flags) {
        return take_fault(Call::Unlink) ? -1 : real_system_calls().unlinkat(dir_fd, name, flags);
    },
    [](int dir_fd, const char* path, int flags) {
        note_path_at(dir_fd, path);
        return take_fault(Call::OpenBeneath)
                   ? -1
                   : real_system_calls().open_beneath(dir_fd, path, flags);
    },
    []() -> long {
        return take_fault(Call::OpenFilesLimit) ? -1 : real_system_calls().open_files_limit();
    },
};

}  // namespace

SystemCallFaults::SystemCallFaults() {
    assert(!installed && "one SystemCallFaults at a time");
    installed = true;
    faults = {};
    no_types = false;
    write_limit = 0;
    reads_path.clear();
    reads_fds.clear();
    recording = false;
    recorded.clear();
    // Comes last, so that calls through the table find the state already reset.
    replace_system_calls(&kFaultyCalls);
}

// Ends every hold first, since a call still waiting would otherwise never return. The inner block
// then gives up the mutex, which the woken calls need to leave their wait.
SystemCallFaults::~SystemCallFaults() {
    {
        const std::lock_guard lock(fault_mutex);
        for (Fault& fault : faults) {
            fault.holding = false;
        }
        passes_given.notify_all();
    }
    replace_system_calls(nullptr);
    installed = false;
}

// Replaces the earlier failure plan for this call but leaves its hold and signal alone. With times
// 2 and after 3, the next three calls pass, the fourth and fifth fail, and the sixth passes.
void SystemCallFaults::fail(Call call, int error, int times, int after) {
    const std::lock_guard lock(fault_mutex);
    Fault& fault = faults[static_cast<std::size_t>(call)];
    fault.error = error;
    fault.after = after;
    fault.times = times;
}

void SystemCallFaults::signal_at(Call call, int signal, int after) {
    const std::lock_guard lock(fault_mutex);
    Fault& fault = faults[static_cast<std::size_t>(call)];
    fault.signal = signal;
    fault.signal_after = after;
}

// Must be called before the file is opened, because handles are only collected at open. An empty
// path makes every read count again.
void SystemCallFaults::only_reads_of(const std::string& native_path) {
    const std::lock_guard lock(fault_mutex);
    reads_path = native_path;
    reads_fds.clear();
}

void SystemCallFaults::limit_writes(std::size_t bytes) {
    const std::lock_guard lock(fault_mutex);
    write_limit = bytes;
}

int SystemCallFaults::count(Call call) const {
    const std::lock_guard lock(fault_mutex);
    return faults[static_cast<std::size_t>(call)].count;
}

// Drops unused passes, so let_pass has to come after hold.
void SystemCallFaults::hold(Call call) {
    const std::lock_guard lock(fault_mutex);
    Fault& fault = faults[static_cast<std::size_t>(call)];
    fault.holding = true;
    fault.passes = 0;
}

// Passes add up: two calls with 1 let two held calls through, in no set order.
void SystemCallFaults::let_pass(Call call, int count) {
    const std::lock_guard lock(fault_mutex);
    faults[static_cast<std::size_t>(call)].passes += count;
    passes_given.notify_all();
}

void SystemCallFaults::release(Call call) {
    const std::lock_guard lock(fault_mutex);
    faults[static_cast<std::size_t>(call)].holding = false;
    passes_given.notify_all();
}

// A woken call is still included until it has the mutex back, so the number may lag just after
// let_pass or release.
int SystemCallFaults::held(Call call) const {
    const std::lock_guard lock(fault_mutex);
    return faults[static_cast<std::size_t>(call)].waiting;
}

void SystemCallFaults::list_without_types() {
    const std::lock_guard lock(fault_mutex);
    no_types = true;
}

}  // namespace quorlin::testing

namespace quorlin::testing {

// Starts a new list each time. Only the entries that note a path add to it: the opens, opendir,
// and the stat calls that take a name.
void SystemCallFaults::record_paths() {
    const std::lock_guard lock(fault_mutex);
    recording = true;
    recorded.clear();
}

// Returns a copy, since other threads may still be adding to the list.
std::vector<std::string> SystemCallFaults::paths() const {
    const std::lock_guard lock(fault_mutex);
    return recorded;
}

}  // namespace quorlin::testing
