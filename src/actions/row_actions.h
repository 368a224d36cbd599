#pragma once

#include "actions/trash.h"
#include "engine/compare_state.h"
#include "platform/ui_services.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace quorlin {

// What the user can do with the rows of the result tables, from any view of them.
enum class RowAction {
    CopyToRight,   // Alt+Right
    CopyToLeft,    // Alt+Left
    TrashLeft,     // Delete, on the left file of a row
    TrashRight,    // Delete, on the right file of a row
    CompareAgain,  // F5
};

// One row of a result table: its table and its entry number there (from 1).
struct ActedRow {
    TableKind table = TableKind::OnlyLeft;
    qsizetype entry = 0;
};

// What an action needs of its window.
struct ActionContext {
    CompareState& state;
    UiServices& ui;
    std::function<void(const QString&)> update_log;
    // Shows the bytes done of the bytes to do (copied and compared), from the first file on;
    // called again with total as done when the action ends.
    std::function<void(qint64 done, qint64 total)> progress = {};
    // True once the user cancelled: the file at hand is left as it was, the rest are not started.
    std::function<bool()> cancelled = {};
    QByteArray trash_home = Trash::home_trash_path();
};

// Acts on the rows: one confirmation first for anything that writes (Cancel its default where
// anything is replaced or removed), then file after file, pumping the UI services between blocks;
// one log line per file acted on and per file that could not be. Then the rows acted on are
// compared again and move to their new tables, with the counters. Refused while a run goes on.
// Returns true when the tables changed, so that a view shows them again.
bool act_on_rows(ActionContext& ctx, RowAction action, const std::vector<ActedRow>& rows);

}  // namespace quorlin
