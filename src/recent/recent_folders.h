#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace quorlin {

// The five most recent folders of each side, kept in the per-user settings store of the application
// "quorlin": sections "left" and "right", keys dir1 to dir5 and index. Every value is text; a
// missing key reads as "".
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
    // A store that cannot be written (its folder cannot be made, the disk is full) stops nothing:
    // the folder is kept in this object's memory, so load_recent() offers it for the rest of the
    // session, and it reaches the store with the first later call that finds the store writable.
    // The result is false from the first failed write on; nothing is reported to the user.
    bool record_recent(const QString& section, const QString& root);

    // The non-empty slots of the section, in slot order.
    QStringList load_recent(const QString& section) const;

    // The file behind the store, for messages and tests; empty for a store in memory.
    QString file_name() const;

private:
    QString read(const QString& section, const QString& key) const;
    void write(const QString& section, const QString& key, const QString& value);

    std::unique_ptr<QSettings> settings_;  // null for a store in memory
    QHash<QString, QString> memory_;       // the store in memory, by "section/key"
};

}  // namespace quorlin
