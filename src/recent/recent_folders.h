#pragma once

#include "platform/ini_text.h"

#include <QString>
#include <QStringList>

#include <map>
#include <utility>

namespace quorlin {

// The five most recent folders of each side, kept in the per-user settings store of the application
// "quorlin": sections "left" and "right", keys dir1 to dir5 and index. Every value is text; a
// missing key reads as "".
//
// The store is the user's file as much as the program's: a write changes only the lines of the
// keys above and keeps every other byte as it was (comments, the tools section, keys of its own).
// Only a regular file, or a link to one, is read or written; where something else stands (a pipe,
// a device, a folder), the store starts empty and nothing is written.
class RecentFolders {
public:
    // The user's own store (on Linux, quorlin/quorlin.ini in the user's configuration folder).
    RecentFolders();
    // A store kept in the given INI file; the tests point this at a temporary folder.
    explicit RecentFolders(const QString& ini_file);
    // A store in this object's memory alone, empty at first: a run without a window records its
    // folders here and leaves the user's store as it is.
    struct MemoryOnly {};
    explicit RecentFolders(MemoryOnly);
    ~RecentFolders();
    RecentFolders(const RecentFolders&) = delete;
    RecentFolders& operator=(const RecentFolders&) = delete;

    // Records root in the section: a folder already held is left where it is, a new one takes the
    // first free slot, and once all five are taken the slot named by "index" is replaced (1, 2, 3,
    // 4, 5, 1, ...).
    //
    // A store that cannot be written (its folder cannot be made, the disk is full, it is no
    // regular file) stops nothing: the folder is kept in this object's memory, so load_recent()
    // offers it for the rest of the session, and it reaches the store with the first later call
    // that finds the store writable. The result is false while a write has not reached the
    // store; nothing is reported to the user.
    bool record_recent(const QString& section, const QString& root);

    // The non-empty slots of the section, in slot order.
    QStringList load_recent(const QString& section) const;

    // The file behind the store, for messages and tests; empty for a store in memory.
    QString file_name() const;

private:
    // Takes the file's text as it is now; false when the file is not to be written.
    bool reload();
    // Puts the writes not yet on the disk into the file; whether they are there now.
    bool flush();
    QString read(const QString& section, const QString& key) const;
    void write(const QString& section, const QString& key, const QString& value);

    QString file_;        // empty for a store in memory
    IniText text_;        // the file as last read or written
    bool usable_ = true;  // the file is a regular file, or not there yet
    // The writes that did not reach the file yet, by section and key: they are read back first.
    std::map<std::pair<QString, QString>, QString> pending_;
};

}  // namespace quorlin
