#include "tables/table_text.h"

namespace quorlin {

void append_table_text(ExportText& out, const ResultTable& table) {
    if (table.empty()) {
        out.append(u"No entries.");
        return;
    }
    // One string for all the entries: each is written into it in turn.
    QString entry;
    for (qsizetype i = 1; i <= table.last(); ++i) {
        entry.resize(0);
        table.append_to(i, entry);
        out.append_entry_line(entry);
    }
}

QByteArray table_text(const ResultTable& table) {
    ExportText out;
    append_table_text(out, table);
    return out.take();
}

}  // namespace quorlin
