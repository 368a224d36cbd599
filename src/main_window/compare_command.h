#pragma once

#include "main_window/command_line.h"

#include <cstdio>

namespace quorlin {

// The exit statuses of a comparison without a window, as diff has them.
inline constexpr int kExitSame = 0;
inline constexpr int kExitDifferent = 1;
inline constexpr int kExitTrouble = 2;
inline constexpr int kExitInterrupted = 130;

// quorlin --compare: the run that Start runs, through a console view of the window and console UI
// services, with the log going to out and every failure (a check, the export) to err as the text of
// its box. Then the export, when asked for, as File, Export Log writes it, an existing file being
// replaced as the overwrite box's Yes replaces it. The user's recent folders are left alone.
//
// Returns kExitSame when the report counts no different pair and no file of one side only,
// kExitDifferent when it counts any, kExitTrouble when a check failed, the log could not be written
// or the export did not finish, and kExitInterrupted when Ctrl+C came during the run (which then
// ends as Stop ends it, and nothing is exported). Needs a QCoreApplication, nothing more.
int run_compare_command(const CommandLine& line, std::FILE* out, std::FILE* err);

}  // namespace quorlin
