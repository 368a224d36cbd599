#pragma once

#include "engine/compare_state.h"
#include "engine/file_pool.h"
#include "engine/run_view.h"
#include "filters/filter_options.h"
#include "platform/ui_services.h"

#include <cstdint>

namespace quorlin {

// The block of a content comparison: both files are read and compared this many bytes at a time,
// and the run passes its pause gate at each block end. 1 compares byte by byte.
inline constexpr qint64 kDefaultBlockSize = qint64{1} << 20;

// Everything a comparison run works with: the one comparison state, the main window as the run
// sees it (which also keeps the recent folders) and the UI services.
struct RunContext {
    CompareState& state;
    RunView& view;
    UiServices& ui;
    qint64 block_size = kDefaultBlockSize;
    // The helper threads of file_pool() the run may keep busy; 0 does all file work on the
    // calling thread.
    int helpers = file_pool_threads();
    // How many times a paused gate of this run waited for the next event (see run_holds).
    std::uint64_t gate_waits = 0;
    // What the scans leave out of both trees.
    FilterOptions filters{};
};

}  // namespace quorlin
