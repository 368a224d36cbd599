#include "engine/file_comparison.h"

#include "engine/block_read_ahead.h"
#include "engine/decimal.h"
#include "engine/run_control.h"
#include "platform/shown_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quorlin {

namespace {

// Reads from the page cache are much faster into page-aligned memory than into a buffer that
// starts a few bytes past a page boundary, as plain heap blocks of this size do.
constexpr std::size_t kBufferAlignment = 4096;

// Rounded up to whole pages, as aligned_alloc requires.
char* aligned_bytes(qint64 size) {
    const auto bytes = static_cast<std::size_t>(size);
    const std::size_t rounded =
        (bytes + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
    return static_cast<char*>(std::aligned_alloc(kBufferAlignment, rounded));
}

QString missing_note(const QString& path, const char* probe) {
    return shown_text(path) + QStringLiteral(" doesn't exist; you shouldn't invoke ") +
           QLatin1String(probe) + QStringLiteral("()");
}

// A line that says a file could not be read.
void log_unread(RunView& view, const QString& line) {
    view.update_log(line);
    view.note_unread();
}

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
    log_unread(view, shown_text(path) + QStringLiteral(" cannot be read; the pair is left out."));
    return ContentResult{ContentOutcome::Unreadable, 0, 0};
}

ContentResult length_changed(RunView& view, const ProbedFile& left, qint64 left_length,
                             const ProbedFile& right, qint64 right_length) {
    view.update_log(QStringLiteral("size of ") + shown_text(left.path) + QStringLiteral(": ") +
                    QString::number(left_length) + QStringLiteral(" vs size of ") +
                    shown_text(right.path) + QStringLiteral(": ") + QString::number(right_length) +
                    QStringLiteral(" => different size but sameContent() is invoked."));
    return ContentResult{ContentOutcome::LengthChanged, left_length, right_length};
}

// A file that the step saw but that cannot be opened now: gone since (the missing-file note, as
// if the existence test had found it missing), or there but not readable.
ContentResult open_failed(RunContext& ctx, const ProbedFile& file) {
    if (!ctx.state.file_system.file_exists(file.path)) {
        log_unread(ctx.view, missing_note(file.path, "sameSize"));
        return ContentResult{ContentOutcome::Different, 0, 0};
    }
    return unreadable(ctx.view, file.path);
}

}  // namespace

ProbedFile probe_file(const FileSystem& fs, const QString& path, FileSystem::FolderCache* folder) {
    return ProbedFile{path, folder != nullptr ? fs.status(path, *folder) : fs.status(path), {}};
}

ProbedFile open_file(const FileSystem& fs, const QString& path, FileSystem::FolderCache* folder) {
    ProbedFile file{path, std::nullopt,
                    folder != nullptr ? fs.open_for_read(path, *folder) : fs.open_for_read(path)};
    if (file.reader.is_open()) {
        file.status = file.reader.status();
    } else {
        file.status = probe_file(fs, path, folder).status;
    }
    return file;
}

ProbedFile probe_file(const FileSystem& fs, const QString& folder, QStringView name,
                      FileSystem::FolderCache& cache) {
    return ProbedFile{QString(), fs.status(folder, name, cache), {}};
}

ProbedFile open_file(const FileSystem& fs, const QString& folder, QStringView name,
                     FileSystem::FolderCache& cache) {
    ProbedFile file{QString(), std::nullopt, fs.open_for_read(folder, name, cache)};
    if (file.reader.is_open()) {
        file.status = file.reader.status();
    } else {
        file.status = fs.status(folder, name, cache);
    }
    return file;
}

qint64 get_size(RunView& view, const ProbedFile& file) {
    if (!file.exists()) {
        log_unread(view, missing_note(file.path, "get_size"));
        return 0;
    }
    return file.status->size;
}

qint64 get_size(RunContext& ctx, const QString& path) {
    return get_size(ctx.view, probe_file(ctx.state.file_system, path));
}

bool same_size(RunView& view, const ProbedFile& left, const ProbedFile& right) {
    if (!left.exists()) {
        log_unread(view, missing_note(left.path, "sameSize"));
        return false;
    }
    if (!right.exists()) {
        log_unread(view, missing_note(right.path, "sameSize"));
        return false;
    }
    return left.status->size == right.status->size;
}

bool same_size(RunContext& ctx, const QString& left, const QString& right) {
    const FileSystem& fs = ctx.state.file_system;
    const ProbedFile left_file = probe_file(fs, left);
    if (!left_file.exists()) {
        return same_size(ctx.view, left_file, ProbedFile{right, std::nullopt, {}});
    }
    return same_size(ctx.view, left_file, probe_file(fs, right));
}

bool ContentBuffers::reserve(qint64 size) {
    if (size <= size_) {
        return true;
    }
    left_.reset();
    right_.reset();
    left_.reset(aligned_bytes(size));
    right_.reset(aligned_bytes(size));
    size_ = left_ && right_ ? size : 0;
    return size_ > 0;
}

namespace {

// Compares what both reads of a block gave, when they gave as many bytes.
void compare_reads(BlockProbe& block, const char* left_buffer, const char* right_buffer) {
    if (block.left_read <= 0 || block.right_read != block.left_read) {
        return;
    }
    const auto n = static_cast<std::size_t>(block.left_read);
    if (std::memcmp(left_buffer, right_buffer, n) != 0) {
        block.mismatch =
            std::mismatch(left_buffer, left_buffer + n, right_buffer).first - left_buffer;
    }
}

}  // namespace

BlockProbe read_block(FileSystem::Reader& left, FileSystem::Reader& right, char* left_buffer,
                      char* right_buffer, qint64 count) {
    BlockProbe block;
    block.left_read = left.read(left_buffer, count);
    if (block.left_read < 0) {
        return block;
    }
    block.right_read = right.read(right_buffer, count);
    compare_reads(block, left_buffer, right_buffer);
    return block;
}

ContentResult same_content(RunContext& ctx, ProbedFile& left, ProbedFile& right, qint64 block_size,
                           ContentBuffers* buffers, const BlockProbe* whole) {
    RunView& view = ctx.view;
    const FileSystem& fs = ctx.state.file_system;
    const std::uint64_t generation = ctx.state.generation;

    // The same note as same_size writes.
    if (!left.exists()) {
        log_unread(view, missing_note(left.path, "sameSize"));
        return ContentResult{};
    }
    if (!right.exists()) {
        log_unread(view, missing_note(right.path, "sameSize"));
        return ContentResult{};
    }

    bool read_after_gate = false;
    const auto result = [&read_after_gate](ContentResult r) {
        r.read_after_gate = read_after_gate;
        return r;
    };
    ContentBuffers own_buffers;
    ContentBuffers& buffer = buffers != nullptr ? *buffers : own_buffers;
    // Each pass compares the files from their first byte; a pass ends early, to begin again,
    // when the run was held and a file is no longer the version the pass opened.
    for (;;) {
        qint64 length = 0;
        FileSystem::Reader left_reader;
        FileSystem::Reader right_reader;
        if (whole != nullptr) {
            // Both statuses came from the handles the block was read from.
            length = left.status->size;
        } else {
            // The handles are this pass's from here on, and closed on every way out.
            left_reader =
                left.reader.is_open() ? std::move(left.reader) : fs.open_for_read(left.path);
            if (!left_reader.is_open()) {
                return result(open_failed(ctx, left));
            }
            right_reader =
                right.reader.is_open() ? std::move(right.reader) : fs.open_for_read(right.path);
            if (!right_reader.is_open()) {
                return result(open_failed(ctx, right));
            }
            // A file being written is normal: lengths that no longer agree put the pair among the
            // pairs of different size, and the run goes on.
            length = left_reader.length();
            if (length != right_reader.length()) {
                return result(length_changed(view, left, length, right, right_reader.length()));
            }
        }
        if (length <= 0) {
            return result(ContentResult{ContentOutcome::Same, 0, 0});
        }

        const qint64 buffer_size = std::min(std::max<qint64>(block_size, 1), length);
        // Blocks after the first are read ahead by helpers while this thread compares.
        std::optional<BlockReadAhead> ahead;
        if (whole == nullptr && ctx.helpers > 0 && length > buffer_size) {
            ahead.emplace(fs, BlockReadAhead::File{left_reader, left.path},
                          BlockReadAhead::File{right_reader, right.path}, length, buffer_size,
                          ctx.helpers);
        } else if (whole == nullptr && !buffer.reserve(buffer_size)) {
            return result(unreadable(view, left.path));
        }

        bool changed = false;
        qint64 done = 0;
        while (done < length) {
            const qint64 count = std::min(buffer_size, length - done);
            BlockProbe block;
            if (whole != nullptr) {
                block = *whole;
            } else if (ahead) {
                block = ahead->take();
            } else {
                block = read_block(left_reader, right_reader, buffer.left(), buffer.right(), count);
            }
            read_after_gate = read_after_gate || done > 0;
            if (block.left_read < 0) {
                return result(unreadable(view, left.path));
            }
            if (block.right_read < 0) {
                return result(unreadable(view, right.path));
            }
            if (block.left_read != block.right_read) {
                // A file shrank while it was compared.
                return result(length_changed(
                    view, left, block.left_read < count ? done + block.left_read : length, right,
                    block.right_read < count ? done + block.right_read : length));
            }
            if (block.mismatch >= 0) {
                view.set_status(checking(done + block.mismatch + 1, length));
                return result(ContentResult{ContentOutcome::Different, length, length});
            }
            if (block.left_read == 0) {
                break;  // both files end here
            }
            done += block.left_read;
            view.set_status(checking(done, length));
            const std::uint64_t holds = run_holds(ctx);
            if (pause_gate(ctx)) {
                if (run_is_current(ctx, generation)) {
                    view.update_log(QStringLiteral("Comparing stopped."));
                }
                return result(ContentResult{ContentOutcome::CutShort, length, length});
            }
            if (run_holds(ctx) != holds) {
                // The user may have changed the files meanwhile. A pair read whole by the step's
                // probe has its files checked by the caller, which named them.
                if (whole == nullptr &&
                    (probe_file(fs, left.path).is_other_version_than(left_reader.status()) ||
                     probe_file(fs, right.path).is_other_version_than(right_reader.status()))) {
                    changed = true;
                    break;
                }
                if (ahead) {
                    ahead->drop();
                }
            }
            if (block.left_read < count) {
                break;  // both files end here, every byte alike
            }
        }
        if (!changed) {
            return result(ContentResult{ContentOutcome::Same, length, length});
        }
        // Whatever was compared so far may no longer hold: the files are opened again and
        // compared from their first byte.
        read_after_gate = true;
    }
}

}  // namespace quorlin
