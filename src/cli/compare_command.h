#pragma once

#include "cli/command_line.h"

#include <cstdio>

namespace quorlin {

class ConsoleUiServices;
struct CompareState;

// The exit statuses of a comparison without a window, as diff has them.
inline constexpr int kExitSame = 0;
inline constexpr int kExitDifferent = 1;
inline constexpr int kExitTrouble = 2;
inline constexpr int kExitInterrupted = 130;

// quorlin --compare: the run that Start runs, through a console view of the window and console UI
// services, with the log going to out and every failure (a check, the export) to err as the text of
// its box. Then the export, when asked for, as File, Export Log writes it, an existing file being
// replaced as the overwrite box's Yes replaces it. The user's recent folders are left alone.
// With a format other than the log, out gets the records of the results in place of the log
// (ResultRecords), each as soon as the run has decided it, and the run's summary at the end.
//
// Returns kExitTrouble when a check failed, the log could not be written, the export did not
// finish, or a file or folder could not be read (the log names it; err says the comparison is
// incomplete); else kExitDifferent when the report counts any different pair or any file of one
// side only, and kExitSame when it counts none. A Ctrl+C stops the run as Stop does, at its next
// gate: a run stopped so returns kExitInterrupted and exports nothing (err says so), while a run
// that had no gate left finishes, exports and returns as if no Ctrl+C had come. Needs a
// QCoreApplication, nothing more.
int run_compare_command(const CommandLine& line, std::FILE* out, std::FILE* err);
// The same through ui, which a test may script.
int run_compare_command(const CommandLine& line, std::FILE* out, std::FILE* err,
                        ConsoleUiServices& ui);
// The same into state, which a test may read afterwards.
int run_compare_command(const CommandLine& line, std::FILE* out, std::FILE* err,
                        ConsoleUiServices& ui, CompareState& state);

}  // namespace quorlin
