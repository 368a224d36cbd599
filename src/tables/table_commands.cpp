#include "tables/table_commands.h"

#include "tables/export_options_dialog.h"
#include "tables/log_export.h"
#include "tables/table_viewer.h"

namespace quorlin {

void show_table(TableContext& ctx, int selector_index) {
    // Show swallows whatever goes wrong while the viewer loads or is displayed: it has no message
    // of its own and changes nothing.
    try {
        TableViewer viewer(ctx, ctx.parent);
        if (viewer.load(selector_index)) {
            ctx.ui.run_modal([&viewer] { viewer.exec(); });
        }
    } catch (...) {
    }
}

void export_with_tables(TableContext& ctx) {
    export_with_options(ctx, [&ctx] {
        ExportOptionsDialog options(ctx.state, ctx.parent);
        ctx.ui.run_modal([&options] { options.exec(); });
    });
}

void export_without_tables(TableContext& ctx) {
    export_log(ctx, 0);
}

}  // namespace quorlin
