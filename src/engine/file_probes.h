#pragma once

#include "engine/comparison_run.h"

#include <QString>

#include <optional>

namespace quorlin {

// What one status call told about one file. The probes of one step of the run (the existence test,
// sameSize and the sizes of the entry) share it, since nothing can run between them; each probe
// still writes exactly the note it would write if it asked the file system itself.
struct ProbedFile {
    QString path;
    std::optional<FileSystem::Status> status;
    // Open when the status came from opening the file, which the content comparison then reads.
    FileSystem::Reader reader;

    bool exists() const { return status && status->is_file; }
};

// Asks the file system about path once.
ProbedFile probe_file(const CompareState& state, const QString& path);
// The same by opening the file, for a file whose bytes are likely to be read next: the open handle
// tells its size, so the file is looked up once instead of twice. A path that cannot be opened
// gets a plain status call.
ProbedFile open_file(const CompareState& state, const QString& path);

// The file's size in bytes, or 0 with a note in the log when no file exists there.
qint64 get_size(RunView& view, const ProbedFile& file);
qint64 get_size(RunContext& ctx, const QString& path);

// True when both files exist and have the same size. The first missing file gets a note; the
// right file is not looked at when the left one is missing.
bool sameSize(RunView& view, const ProbedFile& left, const ProbedFile& right);
bool sameSize(RunContext& ctx, const QString& left, const QString& right);

enum class ContentOutcome {
    Same,       // both files hold the same bytes
    Different,  // some byte differs, or a file was missing (noted in the log)
    CutShort,   // a gate ended the comparison: a stop (logged here), a reset or a closing window
    LengthChanged,  // the lengths differ at opening or a file shrank while it was read (logged)
    Unreadable,     // a file exists but cannot be opened or read (logged)
};

struct ContentResult {
    ContentOutcome outcome = ContentOutcome::Different;
    // The lengths the comparison found: at opening, or where a shrunken file ended.
    qint64 left_length = 0;
    qint64 right_length = 0;
};

// The two page-aligned buffers of content comparisons. A run keeps one for all its pairs, so
// that comparing many small files does not allocate two buffers for each pair; it never grows
// beyond two blocks.
class ContentBuffers {
public:
    ContentBuffers();
    ~ContentBuffers();
    ContentBuffers(const ContentBuffers&) = delete;
    ContentBuffers& operator=(const ContentBuffers&) = delete;

    // Makes both buffers hold at least size bytes; false when the memory cannot be had.
    bool reserve(qint64 size);
    char* left() const { return left_; }
    char* right() const { return right_; }

private:
    char* left_ = nullptr;
    char* right_ = nullptr;
    qint64 size_ = 0;
};

// Compares the two files byte for byte, reading both in blocks of block_size bytes into two
// page-aligned buffers, so memory stays bounded by two blocks whatever the file size. At each
// block end that matched, the status label shows how many bytes matched and the pause gate is
// passed; a difference at byte j shows "Checking j+1/L b..." and ends at once, without a gate.
// At block size 1 this is a byte-by-byte comparison with one gate per matching byte. A file that
// is not open yet is opened here; the handles are closed when the comparison ends.
// buffers, when given, are used instead of two buffers of the call's own.
ContentResult sameContent(RunContext& ctx, ProbedFile& left, ProbedFile& right, qint64 block_size,
                          ContentBuffers* buffers = nullptr);

}  // namespace quorlin
