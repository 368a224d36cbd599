#include "tables/table_text.h"

namespace quorlin {

void append_table_text(ExportText& out, const ResultTable& table) {
    if (table.empty()) {
        out.append(u"No entries.");
        return;
    }
    // One string for all the entries that are built: each is written into it in turn.
    QString buffer;
    for (qsizetype i = 1; i <= table.last(); ++i) {
        out.append_entry_line(table.text_of(i, buffer));
    }
}

QByteArray table_text(const ResultTable& table) {
    ExportText out;
    append_table_text(out, table);
    return out.take();
}

}  // namespace quorlin
