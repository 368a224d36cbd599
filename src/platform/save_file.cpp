#include "platform/save_file.h"

#include "platform/file_system.h"
#include "platform/system_calls.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace quorlin {

namespace {

// The file a chain of links ends at; the path itself when it is no link. A chain too long to end
// (a loop) leaves the path as it is, so the link itself is replaced.
QByteArray follow_links(const QByteArray& path) {
    QByteArray current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (system_calls().lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.constData(), target, sizeof target);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) {
            return path;
        }
        QByteArray next(target, n);
        if (!next.startsWith('/')) {
            next.prepend(current.left(current.lastIndexOf('/') + 1));
        }
        current = next;
    }
    return path;
}

QByteArray folder_of(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// A name beside path that nothing has yet: path, a dot and six random letters.
QByteArray name_beside(const QByteArray& path) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = path + '.';
    for (int i = 0; i < 6; ++i) {
        name += kLetters[QRandomGenerator::global()->bounded(int{sizeof kLetters} - 1)];
    }
    return name;
}

}  // namespace

SaveFile::SaveFile(const QString& path) {
    const QByteArray native = FileSystem::to_native(path);
    if (native.isEmpty()) {
        return;
    }
    target_ = follow_links(native);
    struct stat existing {};
    replaces_ = system_calls().stat(target_.constData(), &existing) == 0;
    // A replacement is nobody else's to read before it has the old file's permissions.
    const mode_t mode = replaces_ ? 0600 : 0666;
#if defined(O_TMPFILE)
    // A file without a name until it is complete: a crash part-way leaves nothing behind. It is
    // given its name through /proc, without which it could not be.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = system_calls().open(folder_of(target_).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                                  mode);
    }
#endif
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        const QByteArray name = name_beside(target_);
        fd_ = system_calls().open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            temp_ = name;
        } else if (errno != EEXIST) {
            return;
        }
    }
    if (fd_ >= 0 && replaces_ && ::fchmod(fd_, existing.st_mode & 0777) != 0) {
        drop();
    }
}

SaveFile::~SaveFile() {
    drop();
}

void SaveFile::drop() {
    if (fd_ >= 0) {
        system_calls().close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
}

bool SaveFile::write(const char* data, qint64 size) {
    if (fd_ < 0 || !FileSystem::write_all(fd_, data, size)) {
        return false;
    }
#if defined(Q_OS_LINUX)
    // A replacement waits for the disk at its commit. Starting that for each piece as soon as it
    // is written lets the disk work while the rest is composed, instead of all at the end.
    if (replaces_) {
        ::sync_file_range(fd_, written_, size, SYNC_FILE_RANGE_WRITE);
    }
#endif
    written_ += size;
    return true;
}

bool SaveFile::commit() {
    if (fd_ < 0) {
        return false;
    }
#if defined(Q_OS_LINUX)
    if (replaces_ && ::fdatasync(fd_) != 0) {
#else
    if (replaces_ && ::fsync(fd_) != 0) {
#endif
        drop();
        return false;
    }
    if (temp_.isEmpty()) {
        // The nameless file gets its name: the target's own when there is none yet, else one
        // beside it to move over the target.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        if (!replaces_ && ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target_.constData(),
                                   AT_SYMLINK_FOLLOW) == 0) {
            const bool closed = system_calls().close(fd_) == 0;
            fd_ = -1;
            if (!closed) {
                ::unlink(target_.constData());
            }
            return closed;
        }
        for (int attempt = 0; temp_.isEmpty() && attempt < 100; ++attempt) {
            const QByteArray name = name_beside(target_);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                temp_ = name;
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (temp_.isEmpty()) {
            drop();
            return false;
        }
    }
    // A failed close may be the first word of a failed write (a network file system).
    const bool closed = system_calls().close(fd_) == 0;
    fd_ = -1;
    if (!closed || ::rename(temp_.constData(), target_.constData()) != 0) {
        drop();
        return false;
    }
    temp_.clear();
    return true;
}

}  // namespace quorlin
