#pragma once

#include "engine/compare_state.h"
#include "engine/run_view.h"
#include "platform/ui_services.h"
#include "recent/recent_folders.h"

namespace quorlin {

// Everything a comparison run works with: the one comparison state, the main window as the run
// sees it, the UI services and the recent-folder store.
struct RunContext {
    CompareState& state;
    RunView& view;
    UiServices& ui;
    RecentFolders& recent;
};

// Start: checks the folder boxes, then compares the two trees to the end (or to a stop), yielding
// to the event pump at every gate. Returns when the run has ended.
void run_comparison(RunContext& ctx);

}  // namespace quorlin
