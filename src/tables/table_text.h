#pragma once

#include "engine/result_table.h"
#include "tables/export_text.h"

#include <QByteArray>

namespace quorlin {

// The text of one table in the export: "No entries." for an empty table; otherwise one line per
// entry, every field (the pieces between the "&" separators) followed by a TAB, and CR LF. Any
// number of entries; the number of fields is not checked.
void append_table_text(ExportText& out, const ResultTable& table);

// The same text on its own, in the export's encoding.
QByteArray table_text(const ResultTable& table);

}  // namespace quorlin
