#pragma once

#include "engine/compare_state.h"
#include "engine/run_view.h"
#include "platform/ui_services.h"
#include "recent/recent_folders.h"

namespace quorlin {

// The block of a content comparison: both files are read and compared this many bytes at a time,
// and the run passes its pause gate at each block end. 1 compares byte by byte.
inline constexpr qint64 kDefaultBlockSize = qint64{1} << 20;

// Everything a comparison run works with: the one comparison state, the main window as the run
// sees it, the UI services and the recent-folder store.
struct RunContext {
    CompareState& state;
    RunView& view;
    UiServices& ui;
    RecentFolders& recent;
    qint64 block_size = kDefaultBlockSize;
};

// Start: checks the folder boxes, then compares the two trees to the end (or to a stop), yielding
// to the event pump at every gate. Returns when the run has ended. A run whose state is reset
// under it, or whose window begins to close, leaves at its next yield without another line; a
// newer run started meanwhile has then already ended, and its results stay as they are.
void run_comparison(RunContext& ctx);

}  // namespace quorlin
