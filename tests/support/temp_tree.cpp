/*
 * Builds real files, folders, links and special entries under a fresh temporary folder and takes
 * them all away again. Creation mostly goes through path() or native(), which place a relative
 * path under the root, while removal works on descriptors and raw names. The creating methods
 * report trouble through ASSERT macros, which leave only the method itself, so the calling test
 * runs on after a failure.
 */
#include "support/temp_tree.h"

#include "platform/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin::testing {

namespace {

// Removes name below the open folder parent, one level at a time through descriptors, so that
// no path grows with the depth and no name is decoded.
void remove_at(int parent, const char* name) {
    // A folder without permissions is opened up first; never through a link, which would change
    // the link's target, anywhere on the disk.
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        ::fchmodat(parent, name, 0700, 0);
    }
    // Files, pipes and links all fail to open with these flags and are unlinked below; a link is
    // thus removed itself, never followed.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    // On success the stream owns fd and closedir() closes it; only on failure is it still ours to
    // close.
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    // The names are copied before anything is deleted, because removing entries while readdir() is
    // under way leaves open what it returns next.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        // Following ".." would climb out of the tree and delete its surroundings.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    for (const std::string& child : names) {
        remove_at(::dirfd(dir), child.c_str());
    }
    ::closedir(dir);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

TempTree::TempTree() : dir_(QDir::tempPath() + QStringLiteral("/quorlin-test-XXXXXX")) {
    // remove_at() does the removal in the destructor, so QTemporaryDir must not try it as well.
    dir_.setAutoRemove(false);
}

TempTree::~TempTree() {
    if (dir_.isValid()) {
        remove_at(AT_FDCWD, QFile::encodeName(dir_.path()).constData());
    }
}

QString TempTree::path(const QString& relative) const {
    return relative.isEmpty() ? root() : root() + u'/' + relative;
}

void TempTree::file(const QString& relative, const QByteArray& bytes) {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void TempTree::sized_file(const QString& relative, qint64 size, char seed) {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    // The pattern repeats every 23 bytes and starts anew with each chunk of 1 MiB. Files with the
    // same seed therefore agree up to the length of the shorter one.
    QByteArray chunk(1 << 20, '\0');
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        chunk[i] = static_cast<char>(seed + (i % 23));
    }
    qint64 left = size;
    while (left > 0) {
        // A size of 2.5 MiB is written as 1, 1 and 0.5 MiB; a size of 0 leaves an empty file.
        const qint64 n = std::min<qint64>(left, chunk.size());
        ASSERT_EQ(f.write(chunk.constData(), n), n);
        left -= n;
    }
}

void TempTree::folder(const QString& relative) {
    ASSERT_TRUE(QDir().mkpath(path(relative)));
}

// Unlike relative, target does not go through path(), so a target inside the tree has to be given
// its full path by the caller.
void TempTree::link(const QString& relative, const QString& target) {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    ASSERT_TRUE(QFile::link(target, full)) << full.toStdString();
}

// Unlike file(), this makes no parent folders; they must exist already. The same holds for
// socket() and native_file().
void TempTree::fifo(const QString& relative) {
    ASSERT_EQ(::mkfifo(native(relative).constData(), 0644), 0);
}

void TempTree::socket(const QString& relative) {
    const QByteArray full = native(relative);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, so that the zeroed address keeps a terminating zero after the path.
    ASSERT_LT(static_cast<std::size_t>(full.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, full.constData(), static_cast<std::size_t>(full.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The socket file stays after the socket is closed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
}

QByteArray TempTree::native(const QString& relative) const {
    return QFile::encodeName(path(relative));
}

void TempTree::native_file(const QByteArray& relative, const QByteArray& bytes) {
    // Joined as bytes, so the name never passes through a QString that might alter it.
    const QByteArray full = native(QString()) + '/' + relative;
    const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << full.constData() << ": " << std::strerror(errno);
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

QStringList TempTree::listing_order(const QString& relative) const {
    QStringList names;
    DIR* dir = opendir(QFile::encodeName(path(relative)).constData());
    // A folder that cannot be opened gives the same empty list as an empty one.
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const QString name = FileSystem::from_native(entry->d_name, std::strlen(entry->d_name));
        if (name != QLatin1String(".") && name != QLatin1String("..")) {
            names << name;
        }
    }
    closedir(dir);
    return names;
}

}  // namespace quorlin::testing
