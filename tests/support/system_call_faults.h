#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorlin::testing {

// Puts calls in place under FileSystem for the object's lifetime that pass on to the system's own
// unless told to fail: the one place where tests reach under FileSystem. One object at a time;
// make it before the code under test starts and let it end after that code is done.
class SystemCallFaults {
public:
    // Read stands for both reads, at the current position and at an offset, Write for both
    // writes (and the kernel's copies, CopyRange, count apart); Open for both opens, by path and by
    // name in an open folder; Stat for the four status calls, of a handle, of a path, of a link
    // itself and of a name in an open folder. A failed Close or Closedir still closes the handle,
    // as the system's own does.
    enum class Call {
        Open,
        Read,
        Write,
        Opendir,
        Readdir,
        Close,
        Sync,
        Truncate,
        Chown,
        Chmod,
        Link,
        Rename,
        Unlink,
        Access,
        Stat,
        Readlink,
        Closedir,
        Advise,
        StartWriteback,
        UnshareFiles,
        CloseRange,
        Mkdir,
        CopyRange,
        Utimes,
        OpenFilesLimit,
        OpenBeneath,
    };
    static constexpr int kCallCount = 26;

    SystemCallFaults();
    ~SystemCallFaults();
    SystemCallFaults(const SystemCallFaults&) = delete;
    SystemCallFaults& operator=(const SystemCallFaults&) = delete;

    // After the next after calls of call, the times calls that follow fail with error, without
    // reaching the system.
    void fail(Call call, int error, int times = 1, int after = 0);
    // The next call of call, after the next after ones, first sends signal to this thread, as a
    // Ctrl+C or a kill arriving just then would; the call goes on if the program lives on.
    void signal_at(Call call, int signal, int after = 0);
    // From now on only the reads of the file at native_path (opened after this call) count for
    // Read, its faults and its count; the reads of other files pass on untouched. A run whose
    // helpers read both sides at once makes reads in no fixed order: this picks the side.
    void only_reads_of(const std::string& native_path);
    // From now on each write passes at most bytes on to the system, as a pipe or a slow disk may.
    void limit_writes(std::size_t bytes);
    // How many times call was made so far, the failed ones included.
    int count(Call call) const;

    // From now on calls of call wait before they go on (or fail), until let_pass or release lets
    // them: a test sees how many are in flight at once.
    void hold(Call call);
    // Lets the next count calls of call that wait, or come to wait, go on.
    void let_pass(Call call, int count);
    // Lets every call of call go on, now and from now on.
    void release(Call call);
    // How many calls of call wait now.
    int held(Call call) const;
    // From now on a listing gives no entry types (DT_UNKNOWN), as some file systems do.
    void list_without_types();
    // From now on the native path of every open, folder listing and status call is recorded (of
    // a call by name in an open folder, the folder's path, "/" and the name), so that a test can
    // tell which paths were reached at all.
    void record_paths();
    std::vector<std::string> paths() const;
};

}  // namespace quorlin::testing
