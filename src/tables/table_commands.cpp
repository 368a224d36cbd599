#include "tables/table_commands.h"

namespace quorlin {

void show_table(TableContext& ctx, int selector_index) {
    (void)ctx;
    (void)selector_index;
}

void export_with_tables(TableContext& ctx) { (void)ctx; }

void export_without_tables(TableContext& ctx) { (void)ctx; }

}  // namespace quorlin
