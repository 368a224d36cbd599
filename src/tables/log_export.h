#pragma once

#include "engine/compare_state.h"
#include "tables/export_text.h"
#include "tables/table_context.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace quorlin {

// The export of the run log, without widgets: the save dialog and the message boxes go through
// the UI services, the existence test through the comparison state's file system.

// The export's text: the date, CR LF, the log as it stands, then for each table whose bit is set
// in mask, in the fixed export order (identical, only left, only right, content only, size and
// content): CR LF, CR LF, the table's heading, CR LF and the table's text.
void compose_export(ExportText& out, const QString& date, const LogWriter& log,
                    const CompareState& state, int mask);
void compose_export(ExportText& out, const QString& date, const QString& log,
                    const CompareState& state, int mask);

// Writes what compose appends as the whole content of the file at path (the program's path form),
// through SaveFile: the old file keeps its owner and permissions, one the user may not write is
// refused, and on any failure the old file stays exactly as it was and no partial file is left.
// A target that exists but is not a regular file (a pipe, a device node, a folder) is never
// replaced, nor opened. Returns whether it worked.
bool write_export(const QString& path, const std::function<void(ExportText&)>& compose);

// The folder the save dialog starts in, in the program's path form: the program's folder where
// this user may make a file in it, so that a bare name typed there is saved; otherwise (an
// installed program, in the system's folder) the user's home folder.
QString save_start_folder(const QString& program_folder);

// Writes the log and the tables that mask chooses to a file that the user picks in the save
// dialog. Every way it can end is reported in a message box.
void export_log(TableContext& ctx, std::int16_t mask);

// With Tables: show_options shows the export options dialog modally, which leaves its choice in
// the state's export_mask; -1 there means the user cancelled.
void export_with_options(TableContext& ctx, const std::function<void()>& show_options);

}  // namespace quorlin
