#pragma once

#include "engine/compare_state.h"

#include <QString>

#include <functional>

namespace quorlin {

// Appends the relative path of every file in folder and, recursively, in all its subfolders: the
// folder's own files in listing order, then each subfolder in listing order, depth first. A
// relative path is the full path less its first state.root_len characters, so it begins with "\".
// Every step that fails is skipped silently. Links to folders are not descended into, and neither
// are folders whose native name holds "\", which no path of the program can reach.
//
// progress, when given, is called once per folder listed; the run uses it to let the window
// repaint during a long scan.
void collect_files(const CompareState& state, const QString& folder, const QString& pattern,
                   PathList& list, const std::function<void()>& progress = {});

// True when some slot of the list, slot 0 included, holds exactly path (case-sensitive, no
// normalisation). A linear walk, as the membership test of a short list.
bool in_list(const QString& path, const PathList& list);

}  // namespace quorlin
