#pragma once

#include "actions/file_outcome.h"
#include "actions/trash.h"
#include "platform/file_system.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin {

// The only code that writes or removes a file of the compared trees. Roots are in the program's
// path form, relative paths begin with "\" as the tables hold them. Every step goes through the
// system-call seam, and every outcome but Done leaves the target as it was, with no file of the
// action's left behind.
//
// What holds for each file:
// - The source and the target are checked against what the run saw before anything is written.
// - No link is followed below the root: each folder of the path is opened by name in the one
//   above it, never through a link, and a name of "." or ".." is refused.
// - A copy is written to a new file of its own name in the target's folder, flushed, given the
//   source's permissions and modification time, compared byte for byte with the source, and only
//   then put at the target's name: a new target in one step that fails where anything took the
//   name meanwhile, a replaced one in one rename after the old file went to the trash.
struct ActionHooks {
    std::function<void(qint64 bytes)> progress;  // bytes just copied or compared
    std::function<bool()> cancelled;             // asked between blocks
};

// Copies root `from`'s file at relative to the same path under root `to`, making the folders it
// needs; an existing target (target.exists) goes to the trash first.
FileResult copy_file(const QString& from, const QString& to, const QString& relative,
                     const SeenFile& source, const SeenFile& target, Trash& trash,
                     const ActionHooks& hooks = {});

// The folders below a root that copies go to, shared by the copies of a batch: each is opened
// (or made) once, by name in the one above it without following a link, and held while a copy
// into it lasts. A folder made for copies none of which took its place goes away again with the
// last of them.
class TargetFolders {
public:
    TargetFolders();
    explicit TargetFolders(const QString& root);
    TargetFolders(TargetFolders&&) noexcept;
    TargetFolders& operator=(TargetFolders&&) noexcept;
    ~TargetFolders();

    struct Impl;
    const std::shared_ptr<Impl>& impl() const { return impl_; }

private:
    std::shared_ptr<Impl> impl_;
};

// A copy in steps, so that an action can write many copies, take them to the disk together and
// then put each in place: write() makes the new file with the source's bytes, permissions and
// modification time; flush() takes it to the disk and compares it with the source byte for byte,
// and may run on another thread while other copies flush; finish() flushes it if that is still to
// do and puts it at the target's name. A copy let go before finish() is done, or stopped by a
// step that fails, leaves nothing of its own behind and the target as it was; copy_file() is the
// three steps in a row.
class PendingCopy {
public:
    PendingCopy();
    PendingCopy(PendingCopy&&) noexcept;
    PendingCopy& operator=(PendingCopy&&) noexcept;
    ~PendingCopy();

    static PendingCopy write(const QString& from, const QString& to, const QString& relative,
                             const SeenFile& source, const SeenFile& target,
                             const ActionHooks& hooks = {});
    // The same into the folders of a batch, which its copies share; any number of threads may
    // write into them at once.
    static PendingCopy write(const QString& from, const TargetFolders& to, const QString& relative,
                             const SeenFile& source, const SeenFile& target,
                             const ActionHooks& hooks = {});
    // Done while the copy goes on, else why it stopped; after finish(), how it ended.
    const FileResult& result() const;
    void flush(const ActionHooks& hooks = {});
    FileResult finish(Trash& trash, const ActionHooks& hooks = {});
    // Once finish() put the copy in place: the source's version that was copied and the copy,
    // as their handles tell them, the copy just compared with the source byte for byte.
    struct Placed {
        FileSystem::Status source;
        FileSystem::Status copy;
    };
    const std::optional<Placed>& placed() const { return placed_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    FileResult result_;
    std::optional<Placed> placed_;
};

// Moves root's file at relative to the trash.
FileResult trash_file(const QString& root, const QString& relative, const SeenFile& seen,
                      Trash& trash);

}  // namespace quorlin
