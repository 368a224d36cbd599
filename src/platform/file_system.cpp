#include "platform/file_system.h"

#include <QtGlobal>

#if !defined(Q_OS_UNIX)
#error "This file system layer is written over POSIX; a Windows layer is still to be written."
#endif

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorlin {

namespace {

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The last separator of a path in the program's form, where "/" counts as well as "\".
qsizetype last_separator(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == u'\\' || c == u'/') {
            return i;
        }
    }
    return -1;
}

}  // namespace

// ---- Listing --------------------------------------------------------------------------------

struct FileSystem::Listing::Impl {
    DIR* dir = nullptr;
    int attribute_set = 0;
    QByteArray pattern;  // empty when every name matches
    bool done = false;

    ~Impl() {
        if (dir != nullptr) {
            closedir(dir);
        }
    }

    // What an entry is, with as few calls as the listing allows: d_type says it for plain
    // files and folders; links and file systems that do not fill d_type need one status call.
    // Returns false for entries that no listing returns (system entries, links to folders).
    bool classify(const dirent* entry, bool& is_folder) const {
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                return false;
            }
            if (S_ISREG(st.st_mode)) {
                type = DT_REG;
            } else if (S_ISDIR(st.st_mode)) {
                type = DT_DIR;
            } else if (S_ISLNK(st.st_mode)) {
                type = DT_LNK;
            } else {
                return false;
            }
        }
        switch (type) {
            case DT_REG:
                is_folder = false;
                return true;
            case DT_DIR:
                is_folder = true;
                return true;
            case DT_LNK: {
                // A link to a file is a file; a link to anything else is left out.
                struct stat st {};
                if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) {
                    return false;
                }
                is_folder = false;
                return true;
            }
            default:
                return false;
        }
    }
};

FileSystem::Listing::Listing() = default;
FileSystem::Listing::~Listing() = default;
FileSystem::Listing::Listing(Listing&&) noexcept = default;
FileSystem::Listing& FileSystem::Listing::operator=(Listing&&) noexcept = default;

std::optional<FileSystem::Entry> FileSystem::Listing::next() {
    if (!impl_ || impl_->done || impl_->dir == nullptr) {
        return std::nullopt;
    }
    const bool want_folders = (impl_->attribute_set & kDirectory) != 0;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(impl_->dir);
        if (entry == nullptr) {
            // The end, or a failure part-way: either way the listing ends here.
            impl_->done = true;
            return std::nullopt;
        }
        const char* name = entry->d_name;
        if (is_dot_or_dot_dot(name)) {
            if (want_folders) {
                return Entry{QString::fromLatin1(name), kDirectory};
            }
            continue;
        }
        if (name[0] == '.') {
            continue;  // hidden
        }
        if (!impl_->pattern.isEmpty() && fnmatch(impl_->pattern.constData(), name, 0) != 0) {
            continue;
        }
        bool is_folder = false;
        if (!impl_->classify(entry, is_folder)) {
            continue;
        }
        if (is_folder && !want_folders) {
            continue;
        }
        return Entry{from_native(name, std::strlen(name)), is_folder ? kDirectory : kNormal};
    }
}

// ---- Reader ---------------------------------------------------------------------------------

FileSystem::Reader::Reader() = default;

FileSystem::Reader::~Reader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileSystem::Reader::Reader(Reader&& other) noexcept : fd_(other.fd_), length_(other.length_) {
    other.fd_ = -1;
}

FileSystem::Reader& FileSystem::Reader::operator=(Reader&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        length_ = other.length_;
        other.fd_ = -1;
    }
    return *this;
}

bool FileSystem::Reader::is_open() const { return fd_ >= 0; }

qint64 FileSystem::Reader::length() const { return length_; }

qint64 FileSystem::Reader::read(char* buffer, qint64 count) {
    if (fd_ < 0) {
        return -1;
    }
    qint64 total = 0;
    while (total < count) {
        const ssize_t n = ::read(fd_, buffer + total, static_cast<size_t>(count - total));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return total > 0 ? total : -1;
        }
        if (n == 0) {
            break;
        }
        total += n;
    }
    return total;
}

// ---- FileSystem -----------------------------------------------------------------------------

QByteArray FileSystem::to_native(const QString& path) {
    QString native = path;
    native.replace(u'\\', u'/');
    return native.toUtf8();
}

QString FileSystem::from_native(const char* name, std::size_t length) {
    return QString::fromUtf8(name, static_cast<qsizetype>(length));
}

bool FileSystem::file_exists(const QString& path) const {
    const auto st = status(path);
    return st && st->is_file;
}

bool FileSystem::folder_exists(const QString& path) const {
    const auto st = status(path);
    return st && st->is_folder;
}

std::optional<qint64> FileSystem::file_size(const QString& path) const {
    const auto st = status(path);
    if (!st || !st->is_file) {
        return std::nullopt;
    }
    return st->size;
}

std::optional<FileSystem::Status> FileSystem::status(const QString& path) const {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(to_native(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    Status result;
    result.is_file = S_ISREG(st.st_mode);
    result.is_folder = S_ISDIR(st.st_mode);
    result.size = result.is_file ? static_cast<qint64>(st.st_size) : 0;
    return result;
}

bool FileSystem::delete_file(const QString& path) {
    const QByteArray native = to_native(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return false;  // read-only: not forced
    }
    return ::unlink(native.constData()) == 0;
}

std::optional<int> FileSystem::attributes(const QString& path) const {
    const QByteArray native = to_native(path);
    struct stat st {};
    if (path.isEmpty() || ::lstat(native.constData(), &st) != 0) {
        return std::nullopt;
    }
    int bits = kNormal;
    const qsizetype sep = last_separator(path);
    if (path.mid(sep + 1).startsWith(u'.')) {
        bits |= kHidden;
    }
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        if (::stat(native.constData(), &target) != 0 || !S_ISREG(target.st_mode)) {
            return bits | kSystem;  // a link to a folder, a dangling link or anything else
        }
        st = target;
    }
    if (S_ISDIR(st.st_mode)) {
        bits |= kDirectory;
    } else if (!S_ISREG(st.st_mode)) {
        bits |= kSystem;
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        bits |= kReadOnly;
    }
    return bits;
}

FileSystem::Listing FileSystem::start_listing(const QString& folder_and_pattern,
                                              int attribute_set) const {
    Listing listing;
    listing.impl_ = std::make_unique<Listing::Impl>();
    listing.impl_->attribute_set = attribute_set;
    const qsizetype sep = last_separator(folder_and_pattern);
    const QString folder = sep >= 0 ? folder_and_pattern.left(sep) : QString();
    const QString pattern = folder_and_pattern.mid(sep + 1);
    if (pattern != QLatin1String("*.*") && pattern != QLatin1String("*")) {
        listing.impl_->pattern = pattern.toUtf8();
    }
    // A folder part of "" means the file system root ("\*.*" lists "/").
    const QByteArray native = folder.isEmpty() ? QByteArray("/") : to_native(folder);
    listing.impl_->dir = opendir(native.constData());
    return listing;
}

FileSystem::Reader FileSystem::open_for_read(const QString& path) const {
    Reader reader;
    const int fd = ::open(to_native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return reader;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return reader;
    }
#if defined(POSIX_FADV_SEQUENTIAL)
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    reader.fd_ = fd;
    reader.length_ = static_cast<qint64>(st.st_size);
    return reader;
}

bool FileSystem::create_and_write(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty()) {
        return false;
    }
    const int fd = ::open(to_native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          0666);
    if (fd < 0) {
        return false;
    }
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    if (::close(fd) != 0) {
        ok = false;
    }
    return ok;
}

}  // namespace quorlin
