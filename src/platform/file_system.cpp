#include "platform/file_system.h"

#include "platform/native_names.h"
#include "platform/system_calls.h"

#include <QtGlobal>

#if !defined(Q_OS_UNIX)
#error "This file system layer is written over POSIX; a Windows layer is still to be written."
#endif

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorlin {

namespace {

// O_NONBLOCK keeps a pipe from holding the open until a writer comes. It stays set: reads of a
// regular file ignore it, and clearing it would cost two more calls for every file the content
// comparison opens.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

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

qint64 modified_of(const struct stat& st) {
#if defined(__APPLE__)
    const struct timespec& time = st.st_mtimespec;
#else
    const struct timespec& time = st.st_mtim;
#endif
    return static_cast<qint64>(time.tv_sec) * 1000000000 + static_cast<qint64>(time.tv_nsec);
}

FileSystem::Status status_of(const struct stat& st) {
    FileSystem::Status result;
    result.is_file = S_ISREG(st.st_mode);
    result.is_folder = S_ISDIR(st.st_mode);
    if (result.is_file) {
        result.size = static_cast<qint64>(st.st_size);
        result.modified = modified_of(st);
        result.device = static_cast<quint64>(st.st_dev);
        result.number = static_cast<quint64>(st.st_ino);
    }
    return result;
}

bool has_write_bit(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

// ---- Listing --------------------------------------------------------------------------------

namespace {

std::atomic<FileSystem::ManyCalls> many_calls{nullptr};

// A status call that takes this long waits on something slower than memory (a device, a network
// share): the next ones of the folder are then made together.
constexpr std::int64_t kSlowCallNs = 50'000;
// The entries a listing reads ahead at a time, once its status calls are made together.
constexpr std::size_t kEntriesAhead = 256;

std::int64_t monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

void FileSystem::set_many_calls(ManyCalls calls) {
    many_calls.store(calls);
}

struct FileSystem::Listing::Impl {
    // An entry read ahead of its turn, with what it is once its status calls are made.
    struct Ahead {
        std::string name;
        unsigned char type = DT_UNKNOWN;
        bool kept = false;  // a file or a folder that the listing returns
        bool is_folder = false;
        bool by_lister = false;  // its status is asked for by the thread that lists
    };

    DIR* dir = nullptr;
    QByteArray folder;             // the folder's native path
    QByteArray pattern;            // for the files; empty when every name matches
    bool no_file_matches = false;  // the pattern names no native name
    bool hidden_listed = false;
    bool done = false;
    bool failed = false;
    const char* current = nullptr;  // the name of the entry the listing stopped at
    int current_attributes = 0;
    // Once a status call of an entry without a type was slow, entries are read ahead a batch at a
    // time and their status calls made together: the batch, the next to hand out, and whether
    // reading them ended the folder (on a failure: read_failed).
    bool reading_ahead = false;
    std::vector<Ahead> ahead;
    std::size_t next_ahead = 0;
    bool ahead_ended = false;
    bool read_failed = false;

    ~Impl() {
        if (dir != nullptr) {
            system_calls().closedir(dir);
        }
    }

    // What an entry is, with as few calls as the listing allows: d_type says it for plain
    // files and folders; links and file systems that do not fill d_type need one status call.
    // Returns false for entries that no listing returns (system entries, links to folders).
    // dir_fd is the folder's handle, or AT_FDCWD with name the entry's whole path.
    static bool classify(int dir_fd, const char* name, unsigned char type, bool& is_folder) {
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (system_calls().fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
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
                // A link to a file is a file; a link to anything else is left out, so that no
                // link can lead the scan back into the tree or out of it.
                struct stat st {};
                if (system_calls().fstatat(dir_fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) {
                    return false;
                }
                is_folder = false;
                return true;
            }
            default:
                return false;
        }
    }

    // The next entry of the folder that is not hidden, unless hidden entries are listed ("." and
    // ".." never are), or null at the end or at a failure (then read_failed_now is set).
    const dirent* read_entry(bool& read_failed_now) const {
        for (;;) {
            errno = 0;
            const dirent* entry = system_calls().readdir(dir);
            if (entry == nullptr) {
                read_failed_now = errno != 0;
                return nullptr;
            }
            const char* name = entry->d_name;
            // "." and ".." are no entries at all; other hidden ones only when they are asked for.
            if (name[0] != '.' ||
                (hidden_listed && name[1] != '\0' && (name[1] != '.' || name[2] != '\0'))) {
                return entry;
            }
        }
    }

    // Reads the next batch of entries and tells what each is, the status calls of the batch made
    // together. False when the folder had no more.
    bool read_ahead() {
        ahead.clear();
        next_ahead = 0;
        if (ahead_ended) {
            return false;
        }
        while (ahead.size() < kEntriesAhead) {
            bool failed_now = false;
            const dirent* entry = read_entry(failed_now);
            if (entry == nullptr) {
                ahead_ended = true;
                read_failed = failed_now;
                break;
            }
            ahead.push_back(Ahead{entry->d_name, entry->d_type});
        }
        // The folder's handle is in this thread's table of open files; a helper may have a table
        // of its own (platform/file_table.h), so it reaches the entry by its whole path.
        const std::thread::id lister = std::this_thread::get_id();
        const auto classify_one = [this, lister](std::size_t i) {
            Ahead& entry = ahead[i];
            if (std::this_thread::get_id() == lister) {
                entry.kept = classify(dirfd(dir), entry.name.c_str(), entry.type, entry.is_folder);
                return;
            }
            std::string path;
            path.reserve(folder.size() + 1 + entry.name.size());
            path.append(folder.constData(), static_cast<std::size_t>(folder.size()));
            path += '/';
            path += entry.name;
#if defined(PATH_MAX)
            if (path.size() >= PATH_MAX) {
                entry.by_lister = true;  // too long for a path: the lister asks by name
                return;
            }
#endif
            entry.kept = classify(AT_FDCWD, path.c_str(), entry.type, entry.is_folder);
        };
        if (const ManyCalls calls = many_calls.load(); calls != nullptr && ahead.size() > 1) {
            calls(ahead.size(), classify_one);
            for (Ahead& entry : ahead) {
                if (entry.by_lister) {
                    entry.kept =
                        classify(dirfd(dir), entry.name.c_str(), entry.type, entry.is_folder);
                }
            }
        } else {
            for (std::size_t i = 0; i < ahead.size(); ++i) {
                classify_one(i);
            }
        }
        return !ahead.empty();
    }

    // The next entry that the listing returns, or false at its end; sets is_folder and current.
    bool next_kept(bool& is_folder) {
        if (reading_ahead) {
            for (;;) {
                if (next_ahead == ahead.size() && !read_ahead()) {
                    failed = read_failed;
                    return false;
                }
                const Ahead& entry = ahead[next_ahead++];
                if (entry.kept) {
                    is_folder = entry.is_folder;
                    current = entry.name.c_str();
                    return true;
                }
            }
        }
        for (;;) {
            bool failed_now = false;
            const dirent* entry = read_entry(failed_now);
            if (entry == nullptr) {
                failed = failed_now;
                return false;
            }
            const std::int64_t before = entry->d_type == DT_UNKNOWN ? monotonic_ns() : 0;
            const bool kept = classify(dirfd(dir), entry->d_name, entry->d_type, is_folder);
            if (before != 0 && monotonic_ns() - before >= kSlowCallNs &&
                many_calls.load() != nullptr) {
                // Status calls are slow here: the rest of the folder is read ahead and its
                // status calls made together. This entry goes first.
                reading_ahead = true;
                ahead.push_back(Ahead{entry->d_name, entry->d_type, kept, is_folder});
                if (!kept) {
                    return next_kept(is_folder);
                }
                next_ahead = 1;
                current = ahead.front().name.c_str();
                return true;
            }
            if (kept) {
                current = entry->d_name;
                return true;
            }
        }
    }
};

FileSystem::Listing::Listing() = default;
FileSystem::Listing::~Listing() = default;
FileSystem::Listing::Listing(Listing&&) noexcept = default;
FileSystem::Listing& FileSystem::Listing::operator=(Listing&&) noexcept = default;

bool FileSystem::Listing::advance() {
    if (!impl_ || impl_->done || impl_->dir == nullptr) {
        return false;
    }
    for (;;) {
        bool is_folder = false;
        if (!impl_->next_kept(is_folder)) {
            // The end, or a failure part-way: either way the listing ends here.
            impl_->done = true;
            impl_->current = nullptr;
            return false;
        }
        const char* name = impl_->current;
        if (!is_folder &&
            (impl_->no_file_matches ||
             (!impl_->pattern.isEmpty() && fnmatch(impl_->pattern.constData(), name, 0) != 0))) {
            continue;
        }
        impl_->current_attributes =
            (is_folder ? kDirectory : kNormal) | (name[0] == '.' ? kHidden : kNormal);
        return true;
    }
}

bool FileSystem::Listing::failed() const {
    return impl_ && impl_->failed;
}

int FileSystem::Listing::attributes() const {
    return impl_ && impl_->current ? impl_->current_attributes : 0;
}

QString FileSystem::Listing::name() const {
    QString out;
    append_name(out);
    return out;
}

void FileSystem::Listing::append_name(QString& out) const {
    if (impl_ && impl_->current) {
        const char* name = impl_->current;
        append_from_native_name(out, name, std::strlen(name));
    }
}

// ---- Handle ---------------------------------------------------------------------------------

FileSystem::Handle::~Handle() {
    if (fd_ >= 0) {
        system_calls().close(fd_);
    }
}

FileSystem::Handle::Handle(Handle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileSystem::Handle& FileSystem::Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        const Handle closed_on_return(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// ---- Reader ---------------------------------------------------------------------------------

FileSystem::Reader::Reader() = default;
FileSystem::Reader::~Reader() = default;
FileSystem::Reader::Reader(Reader&&) noexcept = default;
FileSystem::Reader& FileSystem::Reader::operator=(Reader&&) noexcept = default;

bool FileSystem::Reader::is_open() const {
    return handle_.valid();
}

qint64 FileSystem::Reader::length() const {
    return length_;
}

FileSystem::Status FileSystem::Reader::status() const {
    FileSystem::Status result;
    result.is_file = is_open();
    if (result.is_file) {
        result.size = length_;
        result.modified = modified_;
        result.device = device_;
        result.number = number_;
    }
    return result;
}

namespace {

// Calls read_some(done) until count bytes are in or the file ends, making an interrupted call
// again; read_some reads into the buffer past the done bytes. -1 on an error.
template <typename ReadSome>
qint64 read_fully(qint64 count, ReadSome read_some) {
    qint64 total = 0;
    while (total < count) {
        const ssize_t n = read_some(total);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        total += n;
    }
    return total;
}

}  // namespace

qint64 FileSystem::Reader::read(char* buffer, qint64 count) {
    if (!handle_.valid()) {
        return -1;
    }
    return read_fully(count, [&](qint64 done) {
        return system_calls().read(handle_.get(), buffer + done, static_cast<size_t>(count - done));
    });
}

qint64 FileSystem::Reader::read_at(char* buffer, qint64 count, qint64 offset) const {
    if (!handle_.valid()) {
        return -1;
    }
    return read_fully(count, [&](qint64 done) {
        return system_calls().pread(handle_.get(), buffer + done, static_cast<size_t>(count - done),
                                    static_cast<off_t>(offset + done));
    });
}

bool FileSystem::Reader::same_file(const Reader& other) const {
    return is_open() && other.is_open() && device_ == other.device_ && number_ == other.number_;
}

// ---- FolderCache ----------------------------------------------------------------------------

struct FileSystem::FolderCache::Name {
    NativePath native;
};

FileSystem::FolderCache::FolderCache() = default;
FileSystem::FolderCache::~FolderCache() = default;
FileSystem::FolderCache::FolderCache(FolderCache&&) noexcept = default;
FileSystem::FolderCache& FileSystem::FolderCache::operator=(FolderCache&&) noexcept = default;

int FileSystem::FolderCache::look_up(const QString& path, Name& name) {
    // A path with no folder before its name, or with the root of the file system as its folder,
    // gains nothing; neither does one that ends in a separator, which names a folder.
    const qsizetype sep = last_separator(path);
    if (sep <= 0 || sep + 1 == path.size()) {
        return -1;
    }
    return look_up_split(QStringView(path).first(sep), QStringView(path).sliced(sep + 1), name);
}

int FileSystem::FolderCache::look_up(const QString& folder, QStringView leaf, Name& name) {
    // The path's last separator must be the folder's last character, as for the path itself.
    if (folder.size() < 2 || leaf.isEmpty() || last_separator(folder) != folder.size() - 1) {
        return -1;
    }
    for (const QChar c : leaf) {
        if (c == u'\\' || c == u'/') {
            return -1;
        }
    }
    // A caller that hands on one string for the files of a folder has it compared once: a string
    // that shares its text with the one kept is that text, since neither can change it in place.
    if (given_.isEmpty() || folder.constData() != given_.constData() ||
        folder.size() != given_.size()) {
        hold(QStringView(folder).chopped(1));
        given_ = folder;
    }
    return named(leaf, name);
}

int FileSystem::FolderCache::look_up_split(QStringView folder, QStringView leaf, Name& name) {
    hold(folder);
    return named(leaf, name);
}

void FileSystem::FolderCache::hold(QStringView folder) {
    // The folder is never empty here, so an empty folder_ means none was asked for yet.
    if (folder != folder_) {
        handle_ = Handle();
        folder_ = folder.toString();
        given_ = QString();
        const NativePath native(folder);
        if (native.valid()) {
#if defined(O_PATH)
            // A handle that only stands for the folder: it needs no permission to read it, just
            // as a path through it does not.
            constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
            constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
            handle_ = Handle(system_calls().open(native.c_str(), kFlags, 0));
            native_length_ = native.length();
        }
    }
}

int FileSystem::FolderCache::named(QStringView leaf, Name& name) const {
    if (!handle_.valid()) {
        return -1;  // the path call tells why, exactly as it would have
    }
    name.native.assign(leaf);
    if (!name.native.valid()) {
        return -1;
    }
#if defined(PATH_MAX)
    // The whole path, its end included, must fit where the system takes a path: one that does
    // not fails by path, so it must fail here as well.
    if (native_length_ + 1 + name.native.length() >= PATH_MAX) {
        return -1;
    }
#endif
    return handle_.get();
}

// ---- FileSystem -----------------------------------------------------------------------------

bool FileSystem::file_exists(const QString& path) const {
    const auto st = status(path);
    return st && st->is_file;
}

bool FileSystem::folder_exists(const QString& path) const {
    const auto st = status(path);
    return st && st->is_folder;
}

std::optional<FileSystem::Status> FileSystem::status(const QString& path) const {
    const NativePath native(path);
    struct stat st {};
    if (!native.valid() || system_calls().stat(native.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return status_of(st);
}

std::optional<FileSystem::Status> FileSystem::status(const QString& path,
                                                     FolderCache& folder) const {
    FolderCache::Name name;
    const int dir = folder.look_up(path, name);
    if (dir < 0) {
        return status(path);
    }
    struct stat st {};
    if (system_calls().fstatat(dir, name.native.c_str(), &st, 0) != 0) {
        return std::nullopt;
    }
    return status_of(st);
}

std::optional<FileSystem::Status> FileSystem::status(const QString& folder, QStringView name,
                                                     FolderCache& cache) const {
    FolderCache::Name native;
    const int dir = cache.look_up(folder, name, native);
    if (dir < 0) {
        return status(folder + name.toString());
    }
    struct stat st {};
    if (system_calls().fstatat(dir, native.native.c_str(), &st, 0) != 0) {
        return std::nullopt;
    }
    return status_of(st);
}

std::optional<int> FileSystem::attributes(const QString& path) const {
    const QByteArray native = native_path(path);
    struct stat st {};
    if (native.isEmpty() || system_calls().lstat(native.constData(), &st) != 0) {
        return std::nullopt;
    }
    int bits = kNormal;
    const qsizetype sep = last_separator(path);
    if (path.mid(sep + 1).startsWith(u'.')) {
        bits |= kHidden;
    }
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        if (system_calls().stat(native.constData(), &target) != 0 || !S_ISREG(target.st_mode)) {
            return bits | kSystem;  // a link to a folder, a dangling link or anything else
        }
        st = target;
    }
    if (S_ISDIR(st.st_mode)) {
        bits |= kDirectory;
    } else if (!S_ISREG(st.st_mode)) {
        bits |= kSystem;
    }
    if (!has_write_bit(st)) {
        bits |= kReadOnly;
    }
    return bits;
}

FileSystem::Listing FileSystem::start_files_and_folders(const QString& folder_and_pattern,
                                                        HiddenEntries hidden) const {
    Listing listing;
    listing.impl_ = std::make_unique<Listing::Impl>();
    listing.impl_->hidden_listed = hidden == HiddenEntries::Listed;
    const qsizetype sep = last_separator(folder_and_pattern);
    const QString pattern = folder_and_pattern.mid(sep + 1);
    if (pattern != QLatin1String("*.*") && pattern != QLatin1String("*")) {
        listing.impl_->pattern = native_pattern(pattern);
        // A pattern that matches no native name matches no file; the folders are still listed.
        listing.impl_->no_file_matches = listing.impl_->pattern.isEmpty();
    }
    QByteArray native;
    if (sep < 0) {
        native = QByteArrayLiteral(".");
    } else if (sep == 0) {
        native = QByteArrayLiteral("/");
    } else {
        native = native_path(QStringView(folder_and_pattern).first(sep));
    }
    if (!native.isEmpty()) {
        listing.impl_->dir = system_calls().opendir(native.constData());
        listing.impl_->folder = native;
        listing.impl_->failed =
            listing.impl_->dir == nullptr && errno != ENOENT && errno != ENOTDIR;
    }
    return listing;
}

FileSystem::Reader FileSystem::open_for_read(const QString& path) const {
    Reader reader;
    const NativePath native(path);
    if (!native.valid()) {
        return reader;
    }
    return reader_of(system_calls().open(native.c_str(), kReadFlags, 0));
}

FileSystem::Reader FileSystem::open_for_read(const QString& path, FolderCache& folder) const {
    FolderCache::Name name;
    const int dir = folder.look_up(path, name);
    if (dir < 0) {
        return open_for_read(path);
    }
    return reader_of(system_calls().openat(dir, name.native.c_str(), kReadFlags, 0));
}

FileSystem::Reader FileSystem::open_for_read(const QString& folder, QStringView name,
                                             FolderCache& cache) const {
    FolderCache::Name native;
    const int dir = cache.look_up(folder, name, native);
    if (dir < 0) {
        return open_for_read(folder + name.toString());
    }
    return reader_of(system_calls().openat(dir, native.native.c_str(), kReadFlags, 0));
}

FileSystem::Reader FileSystem::reader_of(int fd) {
    Reader reader;
    if (fd < 0) {
        return reader;
    }
    struct stat st {};
    if (system_calls().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        system_calls().close(fd);
        return reader;
    }
#if defined(POSIX_FADV_SEQUENTIAL)
    // A small file is read in one go, and the hint would cost as much as the read; only a large
    // one gains from the longer read-ahead.
    constexpr qint64 kSequentialHintBytes = qint64{256} << 10;
    if (st.st_size > kSequentialHintBytes) {
        system_calls().advise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
#endif
    reader.handle_ = Handle(fd);
    reader.length_ = static_cast<qint64>(st.st_size);
    reader.modified_ = modified_of(st);
    reader.device_ = static_cast<quint64>(st.st_dev);
    reader.number_ = static_cast<quint64>(st.st_ino);
    return reader;
}

bool FileSystem::write_all(int handle, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = system_calls().write(handle, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace quorlin
