#pragma once

#include "platform/native_names.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin {

// The file system as the program sees it. Paths come in the program's own form (separators are
// "\", and a typed root may hold "/" as well) and are mapped to native paths inside, by the rules
// of platform/native_names.h: a name is listed, reached and descended as itself, whatever bytes
// it holds, a "\" among them.
//
// Rules that hold for every operation:
// - A name beginning with "." is hidden.
// - Anything that is neither a regular file nor a folder (socket, device, pipe) is system.
// - A link to a file counts as a file. A link to a folder is never reported as a folder, so the
//   scan does not descend into it; it is reported as system.
// - Sizes are 64-bit.
//
// Every call reports failure through its result; nothing throws.
class FileSystem {
    // A handle of the system's owned by one object: closed by the destructor, left as -1 by a move.
    class Handle {
    public:
        Handle() = default;
        explicit Handle(int fd) : fd_(fd) {}
        ~Handle();
        Handle(Handle&& other) noexcept;
        Handle& operator=(Handle&& other) noexcept;
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;

        int get() const { return fd_; }
        bool valid() const { return fd_ >= 0; }

    private:
        int fd_ = -1;
    };

public:
    // Attribute bits, the values callers test for.
    enum Attribute : int {
        kNormal = 0,
        kReadOnly = 1,
        kHidden = 2,
        kSystem = 4,
        kDirectory = 16,
    };

    // What one status call tells about a path.
    struct Status {
        bool is_file = false;    // a regular file, or a link to one
        bool is_folder = false;  // a real folder (not a link to one)
        qint64 size = 0;         // meaningful when is_file
        // What tells this version of the file from another, meaningful when is_file: when its
        // bytes last changed (nanoseconds since the epoch), and its device and number there.
        qint64 modified = 0;
        quint64 device = 0;
        quint64 number = 0;

        // True when both tell of one file that has not changed in size or time, nor been
        // replaced by another, between the two calls.
        bool same_version(const Status& other) const {
            return is_file && other.is_file && size == other.size && modified == other.modified &&
                   device == other.device && number == other.number;
        }
    };

    // An independent listing of one folder. Entries come in the operating system's own order,
    // unsorted. A listing that cannot be opened, or that fails part-way, simply ends.
    class Listing {
    public:
        Listing();
        ~Listing();
        Listing(Listing&&) noexcept;
        Listing& operator=(Listing&&) noexcept;
        Listing(const Listing&) = delete;
        Listing& operator=(const Listing&) = delete;

        // Moves to the next matching entry and returns false at the end (or at the first
        // failure); the accessors then read the entry it stopped at. No name is built until one
        // is asked for, as a caller needs the names of some entries only.
        bool advance();
        int attributes() const;
        QString name() const;
        // Appends the entry's name to out, which saves a string when the name is only a part.
        void append_name(QString& out) const;

        // True once the listing has ended on a failure of a folder that is there: it could not
        // be opened (no permission, a path longer than the system allows...) or reading it
        // failed part-way. A folder that is missing, or is no folder, is no failure.
        bool failed() const;

    private:
        friend class FileSystem;
        struct Impl;
        std::unique_ptr<Impl> impl_;
    };

    // A file open for reading raw bytes, on a handle of its own; closed by the destructor. The
    // handle belongs to the thread that opened the file where threads keep tables of open files
    // of their own (platform/file_table.h): only that thread uses it and closes it.
    class Reader {
    public:
        Reader();
        ~Reader();
        Reader(Reader&&) noexcept;
        Reader& operator=(Reader&&) noexcept;
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        bool is_open() const;
        // The file's length in bytes at the moment it was opened.
        qint64 length() const;
        // The status of the file at the moment it was opened.
        Status status() const;
        // Reads up to count bytes at the current position into buffer. Returns the number read,
        // 0 at the end of the file, or -1 on an error (also after some bytes were read: a failed
        // read never passes for the end of the file). Short reads are retried internally, so a
        // result below count means the end of the file was reached.
        qint64 read(char* buffer, qint64 count);
        // The same at offset, leaving the current position alone; threads that share the table
        // of open files may read one Reader this way at once.
        qint64 read_at(char* buffer, qint64 count, qint64 offset) const;
        // True when both are open on one file: the same file, not merely one at the same path
        // (a file opened again by path may have been replaced meanwhile).
        bool same_file(const Reader& other) const;

    private:
        friend class FileSystem;
        Handle handle_;
        qint64 length_ = 0;
        qint64 modified_ = 0;
        // What tells the file from every other: its device and its number on that device.
        quint64 device_ = 0;
        quint64 number_ = 0;
    };

    // The folder of the last path looked up through it, held open, so that paths that come one
    // folder after another (the probes of a batch of steps, in tree order) are found by name in
    // it: the system then walks the path of each folder once instead of once for every file.
    // A call through it gives what the same call by path gives, with one difference by design:
    // a folder replaced while it is held is seen as it was when it was opened. So a cache is kept
    // only for calls made together, one batch, and closed by its destructor. Where a folder
    // cannot be held (it cannot be opened, or the path is longer than the system allows), the
    // call goes by path.
    //
    // Buys: size-200k 0.25 s against 0.29 s, content-200k 0.45 s against 0.51 s, with every call
    // by path (bench/run size-200k and content-200k, 4 cores); cold, 1.19 s against 1.23 s and
    // 4.64 s against 4.66 s.
    class FolderCache {
    public:
        FolderCache();
        ~FolderCache();
        FolderCache(FolderCache&&) noexcept;
        FolderCache& operator=(FolderCache&&) noexcept;
        FolderCache(const FolderCache&) = delete;
        FolderCache& operator=(const FolderCache&) = delete;

    private:
        friend class FileSystem;
        struct Name;
        // The handle of path's folder, with the native form of its last name in name; -1 when
        // the call must go by path.
        int look_up(const QString& path, Name& name);
        // The same for the path folder + leaf, where folder ends in a separator; -1 also when the
        // two do not split the path there.
        int look_up(const QString& folder, QStringView leaf, Name& name);
        // The same for the path folder (no separator at its end), a separator and leaf.
        int look_up_split(QStringView folder, QStringView leaf, Name& name);
        // Holds folder, opened unless it is the one held already.
        void hold(QStringView folder);
        // The handle of the folder held, with the native form of leaf in name; -1 when the call
        // must go by path.
        int named(QStringView leaf, Name& name) const;

        QString folder_;  // the folder last asked for, in the program's form; empty before any
        QString given_;   // the string it came in, ending in a separator, when it came so
        Handle handle_;   // its handle, none when it could not be opened
        qsizetype native_length_ = 0;  // the bytes of its native path
    };

    // Runs each(i) for every i below count, as many at once as it can, and returns once all have
    // returned; each(i) may be called on any thread.
    using ManyCalls = void (*)(std::size_t count, const std::function<void(std::size_t)>& each);
    // Where a listing gives no entry types and the status call that tells an entry's type is slow
    // (a network share, a cold device), a listing reads the next entries ahead and makes their
    // status calls together through calls; entries still come in the system's order, and a
    // listing that fails part-way ends where it would have. Without calls (nullptr, as at first)
    // every status call is made in turn. Set while no listing is in use.
    static void set_many_calls(ManyCalls calls);

    // The mapping of platform/native_names.h, for the callers that reach the system themselves.
    // The native form of a path; empty when the path names nothing, and every operation then
    // fails.
    static QByteArray to_native(const QString& path) { return native_path(path); }
    // A native name (one component) in the program's form.
    static QString from_native(const char* name, std::size_t length) {
        return from_native_name(name, length);
    }
    static void append_from_native(QString& out, const char* name, std::size_t length) {
        append_from_native_name(out, name, length);
    }

    // True only for an existing file (or a link to one); false for a folder or a missing path.
    bool file_exists(const QString& path) const;
    // True for an existing folder (a link to a folder counts here: a typed root may be a link).
    bool folder_exists(const QString& path) const;
    // One status call: what the path is and, for a file, its size. std::nullopt when the path
    // does not exist or cannot be examined.
    std::optional<Status> status(const QString& path) const;
    // The same, the folder held in folder.
    std::optional<Status> status(const QString& path, FolderCache& folder) const;
    // The same for the path folder + name, where folder ends in a separator, without building
    // that path where the folder can be held: calls for one file after another of one folder
    // then only hand on the name.
    std::optional<Status> status(const QString& folder, QStringView name, FolderCache& cache) const;
    // The attribute bits of a path (follows links to files, not to folders), or std::nullopt.
    std::optional<int> attributes(const QString& path) const;

    // Whether a listing returns the hidden entries among the others.
    enum class HiddenEntries { Skipped, Listed };

    // A listing of "folder\pattern" that reads the folder once for a scan: every plain file whose
    // name matches the pattern, and every folder whatever its name, each with its attribute bits,
    // in the system's order. The pattern "*.*" matches every name; other patterns follow the
    // usual wildcard rules ("*", "?"). "." and ".." are left out, and so are system entries;
    // hidden entries are returned, with kHidden among their bits, only when asked for.
    // "\*.*" lists the root of the file system. A folder that cannot be opened gives a listing
    // that ends at once.
    Listing start_files_and_folders(const QString& folder_and_pattern,
                                    HiddenEntries hidden = HiddenEntries::Skipped) const;

    // Opens an existing file for reading; is_open() is false when it cannot be opened. Never waits
    // on a pipe.
    Reader open_for_read(const QString& path) const;
    // The same, the folder held in folder.
    Reader open_for_read(const QString& path, FolderCache& folder) const;
    // The same for the path folder + name, as status(folder, name, cache) does.
    Reader open_for_read(const QString& folder, QStringView name, FolderCache& cache) const;

    // Writes all size bytes to a handle open for writing that another layer opened (the export's
    // file), taking up short and interrupted writes. False at the first failure (a full disk).
    static bool write_all(int handle, const char* data, qint64 size);

private:
    // A reader over a handle just opened for reading (-1 for a failed open): none unless it is a
    // regular file.
    static Reader reader_of(int fd);
};

}  // namespace quorlin
