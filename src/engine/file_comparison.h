#pragma once

#include "engine/run_context.h"

#include <QString>

#include <cstdlib>
#include <memory>
#include <optional>

namespace quorlin {

// What one status call told about one file. The probes of one step of the run (the existence test,
// same_size and the sizes of the entry) share it, since nothing can run between them; each probe
// still writes exactly the note it would write if it asked the file system itself.
struct ProbedFile {
    QString path;
    std::optional<FileSystem::Status> status;
    // Open when the status came from opening the file, which the content comparison then reads.
    FileSystem::Reader reader;

    bool exists() const { return status && status->is_file; }
    // True when a file is here but is not the version that seen tells of. A file that is gone is
    // read on from its open handle, and its sizes then tell the rest.
    bool is_other_version_than(const FileSystem::Status& seen) const {
        return exists() && !status->same_version(seen);
    }
};

// Asks the file system about path once; through folder when given, which holds the folder of the
// files asked about one after another.
ProbedFile probe_file(const FileSystem& fs, const QString& path,
                      FileSystem::FolderCache* folder = nullptr);
// The same by opening the file, for a file whose bytes are likely to be read next: the open handle
// tells its size, so the file is looked up once instead of twice. A path that cannot be opened
// gets a plain status call.
ProbedFile open_file(const FileSystem& fs, const QString& path,
                     FileSystem::FolderCache* folder = nullptr);
// The same two for the file name in folder, a path that ends in its separator, through cache;
// the file's path is left empty.
ProbedFile probe_file(const FileSystem& fs, const QString& folder, QStringView name,
                      FileSystem::FolderCache& cache);
ProbedFile open_file(const FileSystem& fs, const QString& folder, QStringView name,
                     FileSystem::FolderCache& cache);

// The file's size in bytes, or 0 with a note in the log when no file exists there.
qint64 get_size(RunView& view, const ProbedFile& file);
qint64 get_size(RunContext& ctx, const QString& path);

// True when both files exist and have the same size. The first missing file gets a note; the
// right file is not looked at when the left one is missing.
bool same_size(RunView& view, const ProbedFile& left, const ProbedFile& right);
bool same_size(RunContext& ctx, const QString& left, const QString& right);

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
    // True when the comparison read on after it had passed a gate: the files may have changed
    // in the time it took, so whoever needs their sizes takes them again.
    bool read_after_gate = false;
};

// The two page-aligned buffers of content comparisons. A run keeps one for all its pairs, so
// that comparing many small files does not allocate two buffers for each pair; it never grows
// beyond two blocks.
class ContentBuffers {
public:
    // Makes both buffers hold at least size bytes; false when the memory cannot be had.
    bool reserve(qint64 size);
    char* left() const { return left_.get(); }
    char* right() const { return right_.get(); }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    using Buffer = std::unique_ptr<char, Free>;

    Buffer left_;
    Buffer right_;
    qint64 size_ = 0;
};

// One block of both files, read and compared: what the content comparison needs to know of it.
struct BlockProbe {
    qint64 left_read = 0;   // bytes read from the left file, or -1 when the read failed
    qint64 right_read = 0;  // the same for the right file; 0 when the left read failed
    qint64 mismatch = -1;   // the offset of the first differing byte, -1 when the blocks match
};

// Reads the next count bytes of both files into the buffers and compares them. The right file is
// not read when the left read fails. The bytes are compared when both reads gave as many, even
// fewer than count: a file may hold fewer bytes than its size says (the files of /proc and /sys
// do), and two files that end at the same byte with every byte alike hold the same bytes.
BlockProbe read_block(FileSystem::Reader& left, FileSystem::Reader& right, char* left_buffer,
                      char* right_buffer, qint64 count);

// Compares the two files byte for byte, reading both in blocks of block_size bytes into two
// page-aligned buffers, so memory stays bounded by two blocks whatever the file size. At each
// block end that matched, the status label shows how many bytes matched and the pause gate is
// passed; a difference at byte j shows "Checking j+1/L b..." and ends at once, without a gate.
// At block size 1 this is a byte-by-byte comparison with one gate per matching byte. Two files
// whose reads end at the same byte before the length they were opened with, every byte alike,
// hold the same bytes. A file that is not open yet is opened here; the handles are closed when the
// comparison ends. With helpers (ctx.helpers), the blocks of a pair longer than a block are read
// ahead of the comparison on file_pool(); whatever was read ahead is dropped when the gate held
// the run. After a gate that held the run, a file whose size or modification time changed, or
// that another file replaced, makes the comparison begin again from the first byte of both files,
// opened afresh.
// buffers, when given, are used instead of two buffers of the call's own.
//
// whole, when given, is both files read and compared already in one block (their common length
// is at most block_size), from the handles that told their statuses; the comparison then reads
// nothing and goes on from that block exactly as if it had read it itself. Its files may have no
// paths, so whether they changed while its gate held the run is left to the caller.
ContentResult same_content(RunContext& ctx, ProbedFile& left, ProbedFile& right, qint64 block_size,
                           ContentBuffers* buffers = nullptr, const BlockProbe* whole = nullptr);

}  // namespace quorlin
