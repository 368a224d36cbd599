#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace quorlin {

// A file written in full, which takes the place of the one at a path once it is complete. Until
// then, and whenever something fails, the target stays exactly as it was and nothing is left
// beside it. A link is followed: the file it names is the one replaced, and a link that cannot be
// read is refused. Only a regular file is ever replaced, and only one that the user may write, as
// the shell's ">" would refuse it; a target that is something else (a pipe, a device, a folder)
// is never opened.
//
// The text goes into a new file beside the target, with the target's owner and permission bits
// (or those of any new file), which replaces it in one step. Where no such file can be made (the
// folder cannot be written, or the file is someone else's and the new one could not be given its
// owner), the text is written into the target itself at the commit, and the old text is put back
// if that fails. Every step goes through the system-call seam.
//
// A signal that ends the program while the new file has a name of its own removes that name
// first; one that arrives during the commit takes effect once the commit is done. Either way no
// file is left beside the target.
//
// Only a replacement waits for its text to reach the disk before it takes the old file's place,
// so that a crash leaves the old file or the new one, never an empty one. A file that replaces
// nothing is not waited for: a crash can lose only the text just written, as with any new file.
//
// Buys: export-1m 0.030 s against 0.049 s with QSaveFile, which waits for every new file to reach
// the disk (bench/run export-1m, 4 cores).
class SaveFile {
public:
    // Opens the new file for path (the program's path form); see is_open().
    explicit SaveFile(const QString& path);
    // The same for a native path, taken as it is.
    explicit SaveFile(const QByteArray& native_path);
    // Without a commit, the new file is dropped.
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Appends size bytes, taking up short and interrupted writes. False at the first failure (a
    // full disk), after which the file can only be dropped.
    bool write(const char* data, qint64 size);
    // Puts the text in the target's place and closes the file. False when that failed; the
    // target is then as it was.
    bool commit();

private:
    void open_beside(mode_t old_mode, uid_t old_owner, gid_t old_group);
    void open_in_place(dev_t device, ino_t inode);
    bool commit_beside();
    bool commit_in_place();
    void drop();
    void disarm();

    int fd_ = -1;
    QByteArray target_;  // native, links followed
    QByteArray temp_;    // the new file's own name; empty while it has none
    bool replaces_ = false;
    bool in_place_ = false;
    bool failed_ = false;
    bool armed_ = false;  // a signal that ends the program removes temp_ first
    QByteArray text_;     // written in place: the new text, until the commit
    qint64 written_ = 0;
};

}  // namespace quorlin
