#pragma once

#include <QString>

#include <sys/types.h>

namespace quorlin {

// What the run saw of one file: whether it was there, its size and its modification time
// (EntryTimes::kUnknown where the run kept none; the size is then checked alone).
struct SeenFile {
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0;
};

// How one file fared in an action. Every outcome but Done leaves the file, and its target, as they
// were.
enum class FileOutcome {
    Done,
    Changed,        // the source or the target is not what the run saw
    LinkInPath,     // a link stands where a folder or the file of the path should be
    SpecialTarget,  // the file at the path is not a plain file (a pipe, a device, a socket...)
    LeavesRoot,     // the relative path leads out of its root
    NoTrash,        // no trash can take the file that would be replaced or removed
    Mismatch,       // the copy did not hold the source's bytes; it was removed
    Cancelled,
    Failed,  // a system call failed; error says why
};

struct FileResult {
    FileOutcome outcome = FileOutcome::Done;
    int error = 0;          // the errno of Failed
    bool replaced = false;  // Done by replacing an existing file
};

// Why a file was not acted on, as the log's line gives it after the colon.
QString reason_text(const FileResult& result);

// A handle of the system's, closed by the destructor through the system-call seam.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

}  // namespace quorlin
