#pragma once

#include "tables/table_context.h"

namespace quorlin {

// Show: opens the viewer on the table the selector names (its index, -1 for none). Returns when
// the viewer has closed, or at once when it closed itself while loading.
void show_table(TableContext& ctx, int selector_index);

// File, Export Log, With Tables (the options dialog first) and Without Tables.
void export_with_tables(TableContext& ctx);
void export_without_tables(TableContext& ctx);

}  // namespace quorlin
