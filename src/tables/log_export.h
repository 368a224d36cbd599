#pragma once

#include "engine/compare_state.h"
#include "tables/table_context.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace quorlin {

// The export of the run log, without widgets: the save dialog and the message boxes go through
// the UI services, the existence test through the comparison state's file system.

// The whole export text: the date, CR LF, the log as it stands, then for each table whose bit is
// set in mask, in the fixed export order (identical, only left, only right, content only, size and
// content): CR LF, CR LF, the table's heading, CR LF and the table's text.
QString compose_export(const QString& date, const QString& log, const CompareState& state,
                       int mask);

// The text in the system's default 8-bit encoding (UTF-8 on Linux and macOS, the ANSI code page
// on Windows), without a byte-order mark.
QByteArray encode_export(const QString& text);

// Writes bytes as the whole content of the file at path (the program's path form). An existing
// file is replaced only once the new content is completely written, in one step; on any failure
// the old file stays exactly as it was and no partial file is left. Returns whether it worked.
bool replace_file_content(const QString& path, const QByteArray& bytes);

// Writes the log and the tables that mask chooses to a file that the user picks in the save
// dialog. Every way it can end is reported in a message box.
void export_log(TableContext& ctx, std::int16_t mask);

// With Tables: show_options shows the export options dialog modally, which leaves its choice in
// the state's export_mask; -1 there means the user cancelled.
void export_with_options(TableContext& ctx, const std::function<void()>& show_options);

}  // namespace quorlin
