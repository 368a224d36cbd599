#pragma once

#include "filters/ignore_rules.h"

#include <QStringView>

#include <memory>

namespace quorlin {

enum class EntryKind { File, Folder };

// Whether the entries named ".git" are left out, as git leaves them out of every listing.
enum class GitEntries { Listed, LeftOut };

// The rules in force in one folder of a tree, as git applies them there: the user's rules
// (read as git reads core.excludesFile, relative to the root) lowest, then .git/info/exclude of
// the root, then the .gitignore of the root and of every folder down to this one, the deeper over
// the shallower, and within one source the later line over the earlier. The last rule that matches
// an entry decides: it is left out unless that rule is negated.
//
// It is made for a walk from the root down: a folder's filter is made from its parent's, and only
// for a subfolder the parent keeps, since nothing under a folder that is left out is listed or
// can come back. Everything that depends on the folder alone is worked out once, when its filter
// is made: which anchored rules can still reach it, which of them name one of its entries. Asking
// about an entry then costs a hash lookup of its name and one of its extension, plus the few rules
// that are real wildcards, tried from the latest down only while they could still decide.
//
// Names are those of a listing, as the file system layer spells them (FileSystem): compared as
// the bytes of the native name, letter case included. A filter is a small value; copies share
// what is compiled, which never changes, so filters are made and asked on any thread.
class FolderFilter {
public:
    // Keeps every entry.
    FolderFilter() = default;

    // The filter of a root: its sources in order of precedence, the lowest first.
    static FolderFilter for_root(const IgnoreRules& user_rules, const IgnoreRules& info_exclude,
                                 const IgnoreRules& own_rules, GitEntries git_entries);

    // The filter of the subfolder name, which this filter keeps, with the rules of that
    // subfolder's own .gitignore (none when it has none or they are not used).
    FolderFilter for_subfolder(QStringView name, const IgnoreRules& own_rules = {}) const;

    // Whether the entry of this folder named name is left out.
    bool left_out(QStringView name, EntryKind kind) const;

    // True when no entry of this folder or below can be left out, unless a .gitignore further
    // down brings rules: the scan need not ask.
    bool keeps_everything() const;

    struct Names;
    struct Folder;

private:
    std::shared_ptr<const Names> names_;  // the rules on names, of every folder with these sources
    std::shared_ptr<const Folder> folder_;  // this folder's own: its path, the anchored rules
};

}  // namespace quorlin
