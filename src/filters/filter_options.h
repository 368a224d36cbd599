#pragma once

#include "filters/ignore_rules.h"

#include <QString>

namespace quorlin {

// What a run leaves out of both trees: the user's rules, whether each tree's own .gitignore files
// add theirs, and whether hidden entries (names beginning with ".") are compared. The window keeps
// these in the settings store; the command line takes them from its options only.
struct FilterOptions {
    // The user's rules, one a line, read as a .gitignore is read, relative to each root.
    QString rules;
    bool use_gitignore = false;
    bool compare_hidden = false;

    // Whether anything here changes what a run lists: rules that hold at least one rule, or one
    // of the two choices made.
    bool in_force() const {
        return use_gitignore || compare_hidden || !IgnoreRules::parse(rules).empty();
    }
};

}  // namespace quorlin
