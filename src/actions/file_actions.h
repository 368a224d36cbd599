#pragma once

#include "actions/file_outcome.h"
#include "actions/trash.h"

#include <QString>

#include <functional>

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

// Moves root's file at relative to the trash.
FileResult trash_file(const QString& root, const QString& relative, const SeenFile& seen,
                      Trash& trash);

}  // namespace quorlin
