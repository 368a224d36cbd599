#pragma once

#include "platform/ui_services.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin {

// The file comparison tool that compares a pair from the table viewer.
struct DiffTool {
    QString command;    // as it was given, or the program found; shown when it cannot start
    QStringList words;  // the program and its own arguments; empty when command cannot be split
};

// The tool's command comes from the environment variable QUORLIN_DIFF, else from the key "diff"
// of the section "tools" in the settings store's file (none when settings_file is empty), taken
// as written there, else it is the first of meld, kdiff3, kompare and diffuse found on PATH. A
// blank value counts as none. The command is split as a shell splits it.
// std::nullopt when there is no tool at all.
std::optional<DiffTool> find_diff_tool(const QString& settings_file);

// Starts the tool detached, never through a shell: its words, then the two native paths, byte for
// byte, as two more arguments. False when it could not be started.
bool start_diff_tool(const DiffTool& tool, const QByteArray& left, const QByteArray& right);

// Compares the two files in the tool found for settings_file; an error box through ui says when
// there is no tool or it could not be started.
void compare_in_diff_tool(const QString& settings_file, UiServices& ui, const QByteArray& left,
                          const QByteArray& right);

}  // namespace quorlin
