#include "tables/table_text.h"

namespace quorlin {

void append_table_text(ExportText& out, const ResultTable& table) {
    if (table.empty()) {
        out.append(u"No entries.");
        return;
    }
    for (const QString& entry : table) {
        out.append_entry_line(entry);
    }
}

QByteArray table_text(const ResultTable& table) {
    ExportText out;
    append_table_text(out, table);
    return out.take();
}

}  // namespace quorlin
