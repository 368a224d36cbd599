#pragma once

#include "engine/compare_state.h"
#include "engine/result_table.h"
#include "tables/export_text.h"

#include <QByteArray>

namespace quorlin {

// The text of one table of the kind given in the export: "No entries." for an empty table;
// otherwise one line per entry, every field followed by a TAB, and CR LF. The fields are the path
// and the sizes the kind has (one in the tables of one side, two in those of pairs), taken from
// the entry's right end, since a size never holds an "&" and a path may. Any number of entries;
// the number of fields is not checked.
void append_table_text(ExportText& out, const ResultTable& table, TableKind kind);

// The same text on its own, in the export's encoding.
QByteArray table_text(const ResultTable& table, TableKind kind);

}  // namespace quorlin
