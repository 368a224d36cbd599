#pragma once

#include <QByteArray>
#include <QString>

namespace quorlin {

// A file written in full as a new file beside the one it is for, which takes that one's place in
// one step once it is complete. Until then, and whenever something fails, the target stays
// exactly as it was and nothing is left beside it. A link is followed: the file it names is the
// one replaced. The new file keeps the permission bits of the file it replaces, or has those of
// any new file.
//
// Only a replacement waits for its text to reach the disk before it takes the old file's place,
// so that a crash leaves the old file or the new one, never an empty one. A file that replaces
// nothing is not waited for: a crash can lose only the text just written, as with any new file.
class SaveFile {
public:
    // Opens the new file for path (the program's path form); see is_open().
    explicit SaveFile(const QString& path);
    // Without a commit, the new file is dropped.
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Appends size bytes, taking up short and interrupted writes. False at the first failure (a
    // full disk), after which the file can only be dropped.
    bool write(const char* data, qint64 size);
    // Puts the new file in the target's place and closes it. False when that failed; the target
    // is then as it was.
    bool commit();

private:
    void drop();

    int fd_ = -1;
    QByteArray target_;  // native, links followed
    QByteArray temp_;    // the new file's own name; empty while it has none
    bool replaces_ = false;
    qint64 written_ = 0;
};

}  // namespace quorlin
