#pragma once

#include "filters/filter_options.h"

#include <QString>

namespace quorlin {

// The window's filters, kept between sessions in the settings store's file beside the recent
// folders: section "filters", keys "rules" (the user's rules, one a line, newlines and all),
// "gitignore" and "hidden" ("true" or "false"). The command line never reads them.
//
// As with the recent folders, a write changes only the lines of these keys and keeps every other
// byte of the file; only a regular file, or a link to one, is read or written.
class FilterSettings {
public:
    // A store in the given INI file; an empty name keeps the filters in memory alone.
    explicit FilterSettings(QString ini_file);

    // What the store holds now: no filters for a missing file or key, and for a file that is not
    // to be read.
    FilterOptions load() const;
    // Writes the three keys. False when they could not be written (the folder cannot be made, the
    // disk is full, the store is no regular file); the file is then as it was.
    bool save(const FilterOptions& options) const;

    // The file behind the store, for messages; empty for a store in memory.
    const QString& file_name() const { return file_; }

private:
    QString file_;
};

}  // namespace quorlin
