#pragma once

#include "actions/file_outcome.h"

#include <QByteArray>

#include <sys/stat.h>

namespace quorlin {

// The desktop's trash, laid out as freedesktop.org's trash rules have it: the home trash
// ($XDG_DATA_HOME/Trash) for files on its file system, and on any other file system the top-level
// trash of its mount ($topdir/.Trash/$uid where an administrator made $topdir/.Trash sticky, else
// $topdir/.Trash-$uid). An entry's .trashinfo is written, and flushed, before the file goes in, so
// that no file lies in the trash without the record of where it came from. Every call goes
// through the system-call seam.
class Trash {
public:
    // The home trash of the environment: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
    static QByteArray home_trash_path();

    explicit Trash(QByteArray home = home_trash_path());

    // A file put in the trash: where it lies there, so that a replacement that fails can take
    // the entry back.
    struct Entry {
        Fd files;
        Fd info;
        QByteArray name;  // in files; its record is name + ".trashinfo" in info
    };

    enum class Way {
        Move,  // the file leaves its folder for the trash
        Keep,  // a second name for the file in the trash, for a file about to be replaced
    };

    // Puts file `name` of folder dir_fd, whose native path is folder, into the trash, provided it
    // is still the file `seen` tells of (its device and number). Done, NoTrash where no trash on
    // its file system can take it, Changed, or Failed.
    FileResult put(int dir_fd, const QByteArray& folder, const QByteArray& name,
                   const struct stat& seen, Way way, Entry* entry = nullptr);
    // Takes a Keep entry back out of the trash: its record and its second name.
    static void take_back(const Entry& entry);

private:
    // The files and info folders of the trash that takes files of device, and the path the
    // records give relative to (empty for absolute paths). False where there is none.
    bool trash_for(dev_t device, const QByteArray& folder, Fd& files, Fd& info, QByteArray& top);

    QByteArray home_;
};

}  // namespace quorlin
