#pragma once

#include "engine/slot_list.h"

#include <QString>

namespace quorlin {

// The text of one table in the export: "No entries." for an empty table; otherwise one line per
// entry, every field (the pieces between the "&" separators) followed by a TAB, and CR LF. Any
// number of entries; the number of fields is not checked.
QString table_text(const ResultTable& table);

// The length of table_text(table), so that a caller can reserve room for it.
qsizetype table_text_length(const ResultTable& table);

// Appends table_text(table) to out, without building it separately.
void append_table_text(QString& out, const ResultTable& table);

}  // namespace quorlin
