#pragma once

#include "actions/row_actions.h"
#include "tables/table_context.h"

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QMenu;
class QWidget;

namespace quorlin {

// What the rows a menu acts on hold, which enables the actions' items.
struct ActionItems {
    bool copy_to_right = false;  // a left file whose pair is not identical
    bool copy_to_left = false;
    bool left_files = false;  // a file on the left, to move to the trash
    bool right_files = false;
    bool compare_again = false;
};

// Adds the actions' items with their keys to the menu of a row, in the order of every view of
// the tables; a chosen item calls act. Where the rows have files on both sides, the trash has two
// items, the left files' on Delete and the right files' on Shift+Delete; otherwise one, on Delete,
// for the side they have.
void add_action_items(QMenu& menu, const ActionItems& items,
                      const std::function<void(RowAction)>& act);

// The action of a key: Alt+Right, Alt+Left, F5, Delete (the left files, or the side the rows
// have: see trash_side) and, where right_key, Shift+Delete for the right files; nullopt for any
// other key.
std::optional<RowAction> action_of_key(const QKeyEvent& key, bool right_key);

// Delete on rows that have no file on the left moves their right files to the trash.
RowAction trash_side(RowAction action, bool left_files);

// Acts on the rows as act_on_rows does, showing the progress in bytes over the window once the
// action takes long, with a Cancel that stops the rest. True when the tables changed.
bool act_with_progress(TableContext& ctx, QWidget& window, RowAction action,
                       const std::vector<ActedRow>& rows);

}  // namespace quorlin
