/*
 * Answers the questions one step of a run asks about a pair of files: whether each exists, how
 * large it is, and whether both hold the same bytes. A ProbedFile carries one status, and perhaps
 * an open reader, from the probe functions into get_size, sameSize and sameContent, so these need
 * not look the file up again. Findings leave as return values, while notes and progress go to the
 * RunView. sameContent takes over readers that are already open, opens the rest itself, and passes
 * the pause gate between blocks.
 */
#include "engine/file_probes.h"

#include "engine/decimal.h"
#include "engine/run_control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quorlin {

namespace {

// Reads from the page cache are much faster into page-aligned memory than into a buffer that
// starts a few bytes past a page boundary, as plain heap blocks of this size do.
constexpr std::size_t kBufferAlignment = 4096;

// Rounded up to whole pages, as aligned_alloc requires.
char* aligned_buffer(qint64 size) {
    const auto bytes = static_cast<std::size_t>(size);
    // For example, 1 byte becomes 4096, 4096 stays 4096 and 5000 becomes 8192.
    const std::size_t rounded =
        (bytes + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
    return static_cast<char*>(std::aligned_alloc(kBufferAlignment, rounded));
}

QString missing_note(const QString& path, const char* probe) {
    return path + QStringLiteral(" doesn't exist; you shouldn't invoke ") + QLatin1String(probe) +
           QStringLiteral("()");
}

// Built in one reserved string, since a comparison calls this at every matching block, which at
// block size 1 means every byte.
QString checking(qint64 done, qint64 length) {
    QString text;
    text.reserve(64);
    text += QLatin1StringView("Checking ");
    append_decimal(text, done);
    text += u'/';
    append_decimal(text, length);
    text += QLatin1StringView(" b...");
    return text;
}

ContentResult unreadable(RunView& view, const QString& path) {
    view.update_log(path + QStringLiteral(" cannot be read; the pair is left out."));
    return ContentResult{ContentOutcome::Unreadable, 0, 0};
}

// Serves both lengths that disagree at opening and a file that ends early during the reads; the
// lengths also go back to the caller in the result.
ContentResult length_changed(RunView& view, const ProbedFile& left, qint64 left_length,
                             const ProbedFile& right, qint64 right_length) {
    view.update_log(QStringLiteral("size of ") + left.path + QStringLiteral(": ") +
                    QString::number(left_length) + QStringLiteral(" vs size of ") + right.path +
                    QStringLiteral(": ") + QString::number(right_length) +
                    QStringLiteral(" => different size but sameContent() is invoked."));
    return ContentResult{ContentOutcome::LengthChanged, left_length, right_length};
}

// A file that the step saw but that cannot be opened now: gone since (the missing-file note, as
// if the existence test had found it missing), or there but not readable.
ContentResult open_failed(RunContext& ctx, const ProbedFile& file) {
    // Asked only after the open has failed, because the status in file may be older than the
    // file's disappearance.
    if (!ctx.state.file_system.file_exists(file.path)) {
        ctx.view.update_log(missing_note(file.path, "sameSize"));
        return ContentResult{ContentOutcome::Different, 0, 0};
    }
    return unreadable(ctx.view, file.path);
}

}  // namespace

ProbedFile probe_file(const CompareState& state, const QString& path) {
    return ProbedFile{path, state.file_system.status(path), {}};
}

ProbedFile open_file(const CompareState& state, const QString& path) {
    ProbedFile file{path, std::nullopt, state.file_system.open_for_read(path)};
    if (file.reader.is_open()) {
        file.status = FileSystem::Status{true, false, file.reader.length()};
    } else {
        file.status = state.file_system.status(path);
    }
    return file;
}

// A result of 0 can mean an empty file or a missing one; only the note in the log tells them
// apart.
qint64 get_size(RunView& view, const ProbedFile& file) {
    if (!file.exists()) {
        view.update_log(missing_note(file.path, "get_size"));
        return 0;
    }
    return file.status->size;
}

qint64 get_size(RunContext& ctx, const QString& path) {
    return get_size(ctx.view, probe_file(ctx.state, path));
}

bool sameSize(RunView& view, const ProbedFile& left, const ProbedFile& right) {
    if (!left.exists()) {
        view.update_log(missing_note(left.path, "sameSize"));
        return false;
    }
    if (!right.exists()) {
        view.update_log(missing_note(right.path, "sameSize"));
        return false;
    }
    return left.status->size == right.status->size;
}

bool sameSize(RunContext& ctx, const QString& left, const QString& right) {
    const ProbedFile left_file = probe_file(ctx.state, left);
    if (!left_file.exists()) {
        // The right file goes in without a status and is never examined: sameSize returns at the
        // missing left file, which saves a call to the file system.
        return sameSize(ctx.view, left_file, ProbedFile{right, std::nullopt, {}});
    }
    return sameSize(ctx.view, left_file, probe_file(ctx.state, right));
}

ContentBuffers::ContentBuffers() = default;

ContentBuffers::~ContentBuffers() {
    std::free(left_);
    std::free(right_);
}

// Growing discards the old contents and makes pointers from earlier left() and right() calls
// invalid, so fetch them after this call.
bool ContentBuffers::reserve(qint64 size) {
    if (size <= size_) {
        return true;
    }
    std::free(left_);
    std::free(right_);
    left_ = aligned_buffer(size);
    right_ = aligned_buffer(size);
    // If either allocation fails, the recorded size drops to 0: the next request for a positive
    // size tries again and first frees whichever buffer was obtained.
    size_ = left_ != nullptr && right_ != nullptr ? size : 0;
    return size_ > 0;
}

ContentResult sameContent(RunContext& ctx, ProbedFile& left, ProbedFile& right, qint64 block_size,
                          ContentBuffers* buffers) {
    RunView& view = ctx.view;
    // Kept from the start so that, after a gate, the call can tell whether the run it belongs to
    // is still the current one.
    const std::uint64_t generation = ctx.state.generation;

    // The same note as sameSize writes.
    if (!left.exists()) {
        view.update_log(missing_note(left.path, "sameSize"));
        return ContentResult{};
    }
    if (!right.exists()) {
        view.update_log(missing_note(right.path, "sameSize"));
        return ContentResult{};
    }

    // The handles are this call's from here on, and closed on every way out.
    const FileSystem& fs = ctx.state.file_system;
    FileSystem::Reader left_reader =
        left.reader.is_open() ? std::move(left.reader) : fs.open_for_read(left.path);
    if (!left_reader.is_open()) {
        return open_failed(ctx, left);
    }
    FileSystem::Reader right_reader =
        right.reader.is_open() ? std::move(right.reader) : fs.open_for_read(right.path);
    if (!right_reader.is_open()) {
        return open_failed(ctx, right);
    }

    // A file being written is normal: lengths that no longer agree put the pair among the pairs of
    // different size, and the run goes on.
    const qint64 length = left_reader.length();
    // The length found here also bounds the loop below: bytes appended to a file after this point
    // are not compared.
    if (length != right_reader.length()) {
        return length_changed(view, left, length, right, right_reader.length());
    }
    // Empty files count as the same without a buffer, a status text or a gate. Below this point
    // the length is at least 1.
    if (length <= 0) {
        return ContentResult{ContentOutcome::Same, 0, 0};
    }

    // Between 1 and the file length: block size 0 becomes 1, so the loop always advances, and a
    // 10-byte file needs only 10 bytes of buffer.
    const qint64 buffer_size = std::min(std::max<qint64>(block_size, 1), length);
    ContentBuffers own_buffers;
    ContentBuffers& buffer = buffers != nullptr ? *buffers : own_buffers;
    if (!buffer.reserve(buffer_size)) {
        return unreadable(view, left.path);
    }
    char* const left_buffer = buffer.left();
    char* const right_buffer = buffer.right();

    qint64 done = 0;
    while (done < length) {
        // The last block may be shorter: length 10 in blocks of 4 is read as 4, 4 and 2.
        const qint64 count = std::min(buffer_size, length - done);
        const qint64 left_read = left_reader.read(left_buffer, count);
        if (left_read < 0) {
            return unreadable(view, left.path);
        }
        const qint64 right_read = right_reader.read(right_buffer, count);
        if (right_read < 0) {
            return unreadable(view, right.path);
        }
        // Fewer bytes than asked for are taken as the end of the file. With length 10, 4 bytes
        // done and a left read of 1 out of 4, the left length is reported as 5; a side that read
        // in full keeps 10.
        if (left_read < count || right_read < count) {
            // A file shrank while it was compared.
            return length_changed(view, left, left_read < count ? done + left_read : length, right,
                                  right_read < count ? done + right_read : length);
        }
        const auto n = static_cast<std::size_t>(count);
        // The exact position is searched for only once the block is known to differ. With 4 bytes
        // done and the difference at index 2 of the block, the status shows 7/10.
        if (std::memcmp(left_buffer, right_buffer, n) != 0) {
            const char* first = left_buffer;
            const auto where = std::mismatch(first, first + n, right_buffer).first - first;
            view.set_status(checking(done + where + 1, length));
            return ContentResult{ContentOutcome::Different, length, length};
        }
        done += count;
        view.set_status(checking(done, length));
        // The gate is passed after the last block too, so a run ended there gives CutShort even
        // though every byte matched.
        if (pause_gate(ctx)) {
            // After a reset the generation no longer matches, and the stop note stays out of the
            // log.
            if (run_is_current(ctx, generation)) {
                view.update_log(QStringLiteral("Comparing stopped."));
            }
            return ContentResult{ContentOutcome::CutShort, length, length};
        }
    }
    return ContentResult{ContentOutcome::Same, length, length};
}

}  // namespace quorlin
