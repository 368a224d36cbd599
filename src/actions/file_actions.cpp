#include "actions/file_actions.h"

#include "engine/entry_times.h"
#include "platform/file_system.h"
#include "platform/system_calls.h"

#include <QByteArrayList>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quorlin {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr qint64 kBlock = 1 << 20;

FileResult failed(int error) {
    return {FileOutcome::Failed, error};
}

qint64 nanoseconds(const struct timespec& t) {
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileSystem::Status status_of(const struct stat& st) {
    FileSystem::Status status;
    status.is_file = S_ISREG(st.st_mode);
    status.size = st.st_size;
    status.modified = nanoseconds(st.st_mtim);
    status.device = static_cast<quint64>(st.st_dev);
    status.number = static_cast<quint64>(st.st_ino);
    return status;
}

bool matches(const struct stat& st, const SeenFile& seen) {
    return st.st_size == seen.size &&
           (seen.modified == EntryTimes::kUnknown || nanoseconds(st.st_mtim) == seen.modified);
}

// A folder below a root, held open while copies into it go on: its handle, the one above it,
// its name there and its path.
struct HeldFolder {
    Fd fd;
    HeldFolder* parent = nullptr;  // nullptr for the root
    QByteArray name;               // in parent
    QByteArray relative;           // the names from the root, joined by '/'; empty for the root
    QByteArray path;               // the native path
    int depth = 0;
    std::atomic<bool> made{false};  // made for a copy
    std::atomic<bool> used{false};  // a copy took its place in it or below it
    // The folder's own identity, taken once for the checks that it is still at its path.
    bool identity_known = false;
    dev_t device = 0;
    ino_t number = 0;
};

}  // namespace

// The folders of a root that copies are written to, each opened, or made, once by name in the
// one above it without following a link, and held until the last copy that uses it is done. The
// folders made for copies of which none took its place go away again, the deepest first.
struct TargetFolders::Impl {
    QByteArray root_path;
    std::mutex mutex;
    std::map<QByteArray, std::unique_ptr<HeldFolder>> held;  // by relative path

    ~Impl() {
        std::vector<HeldFolder*> made;
        for (auto& [relative, folder] : held) {
            if (folder->made.load() && !folder->used.load()) {
                made.push_back(folder.get());
            }
        }
        std::stable_sort(made.begin(), made.end(), [](const HeldFolder* a, const HeldFolder* b) {
            return a->depth > b->depth;
        });
        for (const HeldFolder* folder : made) {
            system_calls().unlinkat(folder->parent->fd.get(), folder->name.constData(),
                                    AT_REMOVEDIR);
        }
    }

    HeldFolder* find(const QByteArray& relative) {
        const std::lock_guard lock(mutex);
        const auto it = held.find(relative);
        return it == held.end() ? nullptr : it->second.get();
    }
    // Keeps a folder opened now, or the one another copy kept meanwhile under the same path.
    HeldFolder* keep(std::unique_ptr<HeldFolder> folder) {
        const std::lock_guard lock(mutex);
        auto [it, added] = held.try_emplace(folder->relative, nullptr);
        if (added) {
            it->second = std::move(folder);
        } else if (folder->made.load()) {
            it->second->made.store(true);
        }
        return it->second.get();
    }
};

TargetFolders::TargetFolders() = default;
TargetFolders::TargetFolders(const QString& root) : impl_(std::make_shared<Impl>()) {
    impl_->root_path = FileSystem::to_native(root);
    while (impl_->root_path.size() > 1 && impl_->root_path.endsWith('/')) {
        impl_->root_path.chop(1);
    }
}
TargetFolders::TargetFolders(TargetFolders&&) noexcept = default;
TargetFolders& TargetFolders::operator=(TargetFolders&&) noexcept = default;
TargetFolders::~TargetFolders() = default;

namespace {

// The folder of a path's file under its root, opened one name at a time without following a
// link (or taken from the folders held for the root), and the file's own name; with create, the
// missing folders are made. The folders made go away again unless a copy takes its place in them.
class TargetFolder {
public:
    enum class Walk { Open, NamesOnly };
    FileResult open(const TargetFolders& folders, const QString& relative, bool create,
                    Walk walk = Walk::Open) {
        const SystemCalls& sys = system_calls();
        QByteArrayList names = FileSystem::to_native(relative).split('/');
        if (!names.isEmpty() && names.front().isEmpty()) {
            names.removeFirst();
        }
        if (names.isEmpty()) {
            return {FileOutcome::LeavesRoot};
        }
        for (const QByteArray& name : names) {
            if (name.isEmpty() || name == "." || name == "..") {
                return {FileOutcome::LeavesRoot};
            }
        }
        name_ = names.takeLast();
        if (walk == Walk::NamesOnly) {
            return {};
        }
        impl_ = folders.impl();
        TargetFolders::Impl& held = *impl_;
        const QByteArray relative_folder = names.join('/');
        if ((folder_ = held.find(relative_folder)) != nullptr) {
            return {};
        }
        // The root is the user's choice, and may itself be a link; below it nothing is followed.
        HeldFolder* dir = held.find(QByteArray());
        if (dir == nullptr) {
            auto root = std::make_unique<HeldFolder>();
            root->fd =
                Fd(sys.open(held.root_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
            if (!root->fd.valid()) {
                return failed(errno);
            }
            root->path = held.root_path;
            dir = held.keep(std::move(root));
        }
        QByteArray walked;
        for (const QByteArray& name : names) {
            if (!walked.isEmpty()) {
                walked += '/';
            }
            walked += name;
            if (HeldFolder* known = held.find(walked)) {
                dir = known;
                continue;
            }
            bool made = false;
            // In a folder made for the batch the name is made straight away: only another copy
            // of the batch can have made it first.
            const bool made_above = create && dir->made.load();
            int fd = made_above ? -1 : sys.openat(dir->fd.get(), name.constData(), kFolderFlags, 0);
            if (create && (made_above || (fd < 0 && errno == ENOENT))) {
                // Another copy of the same action may make the folder at the same moment.
                if (sys.mkdirat(dir->fd.get(), name.constData(), 0777) == 0) {
                    made = true;
                } else if (errno != EEXIST) {
                    return failed(errno);
                }
                fd = sys.openat(dir->fd.get(), name.constData(), kFolderFlags, 0);
            }
            if (fd < 0) {
                const int error = errno;
                if (made) {
                    sys.unlinkat(dir->fd.get(), name.constData(), AT_REMOVEDIR);
                }
                struct stat st {};
                if (sys.fstatat(dir->fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    !S_ISDIR(st.st_mode)) {
                    return {S_ISLNK(st.st_mode) ? FileOutcome::LinkInPath
                                                : FileOutcome::SpecialTarget};
                }
                return error == ENOENT ? FileResult{FileOutcome::Changed} : failed(error);
            }
            auto folder = std::make_unique<HeldFolder>();
            folder->fd = Fd(fd);
            folder->parent = dir;
            folder->name = name;
            folder->relative = walked;
            folder->path = dir->path + '/' + name;
            folder->depth = dir->depth + 1;
            folder->made = made;
            dir = held.keep(std::move(folder));
        }
        folder_ = dir;
        return {};
    }

    // A copy took its place in the folder: the folders on its way stay.
    void keep() {
        for (HeldFolder* f = folder_; f != nullptr; f = f->parent) {
            f->used.store(true);
        }
    }

    // True while the folder's path from the root, without a link, still leads to the folder held:
    // none on the way was moved or replaced (by a link, say) since it was opened.
    bool in_place() const {
        const SystemCalls& sys = system_calls();
        if (folder_->parent == nullptr) {
            return true;
        }
        HeldFolder& held = *folder_;
        {
            const std::lock_guard lock(impl_->mutex);
            struct stat st {};
            if (!held.identity_known && sys.fstat(held.fd.get(), &st) == 0) {
                held.identity_known = true;
                held.device = st.st_dev;
                held.number = st.st_ino;
            }
            if (!held.identity_known) {
                return false;
            }
        }
        std::vector<const HeldFolder*> chain;
        for (const HeldFolder* f = folder_; f != nullptr; f = f->parent) {
            chain.push_back(f);
        }
        const HeldFolder& root = *chain.back();
        // The folder's path from the root, walked in one call without following a link, must
        // lead to the folder held.
        const Fd named(sys.open_beneath(root.fd.get(), held.relative.constData(),
                                        O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (named.valid()) {
            struct stat now {};
            return sys.fstat(named.get(), &now) == 0 && now.st_dev == held.device &&
                   now.st_ino == held.number;
        }
        if (errno != ENOSYS && errno != EPERM && errno != EINVAL) {
            return false;
        }
        // Without that call (an older kernel, a filter of the system calls): name by name.
        for (const HeldFolder* f : chain) {
            if (f->parent == nullptr) {
                continue;
            }
            struct stat named_st {};
            struct stat held_st {};
            if (sys.fstatat(f->parent->fd.get(), f->name.constData(), &named_st,
                            AT_SYMLINK_NOFOLLOW) != 0 ||
                sys.fstat(f->fd.get(), &held_st) != 0 || named_st.st_dev != held_st.st_dev ||
                named_st.st_ino != held_st.st_ino) {
                return false;
            }
        }
        return true;
    }

    int fd() const { return folder_->fd.get(); }
    const QByteArray& name() const { return name_; }
    const QByteArray& path() const { return folder_->path; }

private:
    std::shared_ptr<TargetFolders::Impl> impl_;  // keeps the folders held while the copy lasts
    HeldFolder* folder_ = nullptr;
    QByteArray name_;
};

// What is at the name now: Done with st filled, Done with exists false where nothing is, or why
// it may not be written over.
FileResult look_at(int dir_fd, const QByteArray& name, struct stat& st, bool& exists) {
    exists = false;
    if (system_calls().fstatat(dir_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? FileResult{} : failed(errno);
    }
    exists = true;
    if (S_ISLNK(st.st_mode)) {
        return {FileOutcome::LinkInPath};
    }
    if (!S_ISREG(st.st_mode)) {
        return {FileOutcome::SpecialTarget};
    }
    return {};
}

// Copies the bytes with the kernel's copy, or by reads and writes where it has none for these
// files.
FileResult copy_bytes(int in, int out, qint64 length, const ActionHooks& hooks) {
    const SystemCalls& sys = system_calls();
    bool kernel = true;
    std::unique_ptr<char[]> buffer;
    qint64 done = 0;
    while (done < length) {
        if (hooks.cancelled && hooks.cancelled()) {
            return {FileOutcome::Cancelled};
        }
        const auto count = static_cast<size_t>(std::min(kBlock, length - done));
        ssize_t n = -1;
        if (kernel) {
            off_t in_at = done;
            off_t out_at = done;
            n = sys.copy_range(in, &in_at, out, &out_at, count);
            if (n < 0 && done == 0 &&
                (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernel = false;
            } else if (n < 0 && errno == EINTR) {
                continue;
            }
        }
        if (!kernel) {
            if (!buffer) {
                buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(kBlock));
            }
            n = sys.pread(in, buffer.get(), count, done);
            if (n > 0) {
                qint64 written = 0;
                while (written < n) {
                    const ssize_t w = sys.pwrite(out, buffer.get() + written,
                                                 static_cast<size_t>(n - written), done + written);
                    if (w < 0 && errno == EINTR) {
                        continue;
                    }
                    if (w <= 0) {
                        return failed(w < 0 ? errno : ENOSPC);
                    }
                    written += w;
                }
            } else if (n < 0 && errno == EINTR) {
                continue;
            }
        }
        if (n < 0) {
            return failed(errno);
        }
        if (n == 0) {
            return {FileOutcome::Changed};  // the source ended early: it shrank meanwhile
        }
        done += n;
        if (hooks.progress) {
            hooks.progress(n);
        }
    }
    return {};
}

// Compares the copy with its source, block by block. Each read asks for a byte more than a file
// of length holds, so that the read that reaches the end shows both files end there, without a
// read of nothing after it.
FileResult verify(int source, int copy, qint64 length, const ActionHooks& hooks) {
    const SystemCalls& sys = system_calls();
    const auto size = static_cast<std::size_t>(std::min(kBlock, length + 1));
    auto a = std::make_unique_for_overwrite<char[]>(size);
    auto b = std::make_unique_for_overwrite<char[]>(size);
    for (qint64 at = 0;;) {
        if (hooks.cancelled && hooks.cancelled()) {
            return {FileOutcome::Cancelled};
        }
        const ssize_t n = sys.pread(source, a.get(), size, at);
        if (n < 0) {
            return failed(errno);
        }
        const ssize_t m = sys.pread(copy, b.get(), size, at);
        if (m < 0) {
            return failed(errno);
        }
        if (n != m || std::memcmp(a.get(), b.get(), static_cast<std::size_t>(n)) != 0) {
            return {FileOutcome::Mismatch};
        }
        if (n == 0) {
            return at == length ? FileResult{} : FileResult{FileOutcome::Mismatch};
        }
        at += n;
        if (hooks.progress) {
            hooks.progress(n);
        }
        if (at == length && static_cast<std::size_t>(n) < size) {
            return {};
        }
    }
}

}  // namespace

struct PendingCopy::State {
    TargetFolder folder;
    Fd in;
    Fd out;
    struct stat in_st {};
    struct stat old_st {};
    bool exists = false;   // a replacement: the target was there
    bool unnamed = false;  // the copy has no name (O_TMPFILE) until it takes the target's
    QByteArray temp;       // else its own name in the folder
    bool flushed = false;
    bool placed = false;

    // Takes away what the copy left, unless it took the target's place.
    ~State() {
        if (placed) {
            return;
        }
        if (out.valid() && !unnamed) {
            system_calls().unlinkat(folder.fd(), temp.constData(), 0);
        }
    }
};

PendingCopy::PendingCopy() = default;
PendingCopy::PendingCopy(PendingCopy&&) noexcept = default;
PendingCopy& PendingCopy::operator=(PendingCopy&&) noexcept = default;
PendingCopy::~PendingCopy() = default;

PendingCopy PendingCopy::write(const QString& from, const QString& to, const QString& relative,
                               const SeenFile& source, const SeenFile& target,
                               const ActionHooks& hooks) {
    return write(from, TargetFolders(to), relative, source, target, hooks);
}

PendingCopy PendingCopy::write(const QString& from, const TargetFolders& to,
                               const QString& relative, const SeenFile& source,
                               const SeenFile& target, const ActionHooks& hooks) {
    const SystemCalls& sys = system_calls();
    PendingCopy copy;
    auto stop = [&copy](FileResult result) {
        copy.state_.reset();
        copy.result_ = result;
        return std::move(copy);
    };
    if (!source.exists) {
        return stop({FileOutcome::Changed});
    }
    copy.state_ = std::make_unique<State>();
    State& s = *copy.state_;
    // The source is only read: its own name is not followed where it is a link, as the run saw
    // a file there, but its folders are taken as the run took them.
    if (TargetFolder()
            .open(TargetFolders(), relative, false, TargetFolder::Walk::NamesOnly)
            .outcome == FileOutcome::LeavesRoot) {
        return stop({FileOutcome::LeavesRoot});
    }
    s.in = Fd(sys.open(FileSystem::to_native(from + relative).constData(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (!s.in.valid()) {
        return stop(errno == ENOENT  ? FileResult{FileOutcome::Changed}
                    : errno == ELOOP ? FileResult{FileOutcome::LinkInPath}
                                     : failed(errno));
    }
    if (sys.fstat(s.in.get(), &s.in_st) != 0) {
        return stop(failed(errno));
    }
    if (!S_ISREG(s.in_st.st_mode) || !matches(s.in_st, source)) {
        return stop({FileOutcome::Changed});
    }

    FileResult opened = s.folder.open(to, relative, !target.exists);
    if (opened.outcome != FileOutcome::Done) {
        return stop(opened);
    }
    FileResult looked = look_at(s.folder.fd(), s.folder.name(), s.old_st, s.exists);
    if (looked.outcome == FileOutcome::Done && s.exists != target.exists) {
        looked = {FileOutcome::Changed};
    }
    if (looked.outcome == FileOutcome::Done && s.exists && !matches(s.old_st, target)) {
        looked = {FileOutcome::Changed};
    }
    if (looked.outcome != FileOutcome::Done) {
        return stop(looked);
    }

    // A new file gets a copy without a name (O_TMPFILE) where the file system makes one: it has
    // no name to leave behind, and takes the target's name in one step. Otherwise, and for a
    // replacement, the copy has a name of its own, new in the folder.
#if defined(O_TMPFILE)
    if (!s.exists) {
        s.out = Fd(sys.openat(s.folder.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    }
#endif
    s.unnamed = s.out.valid();
    for (int attempt = 0; attempt < 100 && !s.out.valid(); ++attempt) {
        s.temp = ".quorlin-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                 ".part";
        s.out = Fd(sys.openat(s.folder.fd(), s.temp.constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!s.out.valid() && errno != EEXIST) {
            return stop(failed(errno));
        }
    }
    if (!s.out.valid()) {
        return stop(failed(EEXIST));
    }

    FileResult step = copy_bytes(s.in.get(), s.out.get(), s.in_st.st_size, hooks);
    if (step.outcome != FileOutcome::Done) {
        return stop(step);
    }
    const struct timespec times[2] = {s.in_st.st_atim, s.in_st.st_mtim};
    if (sys.fchmod(s.out.get(), s.in_st.st_mode & 07777) != 0 ||
        sys.futimens(s.out.get(), times) != 0) {
        return stop(failed(errno));
    }
    return copy;
}

const FileResult& PendingCopy::result() const {
    return result_;
}

void PendingCopy::flush(const ActionHooks& hooks) {
    if (!state_ || state_->flushed) {
        return;
    }
    State& s = *state_;
    if (system_calls().fsync(s.out.get()) != 0) {
        result_ = failed(errno);
        state_.reset();
        return;
    }
    const FileResult step = verify(s.in.get(), s.out.get(), s.in_st.st_size, hooks);
    if (step.outcome != FileOutcome::Done) {
        result_ = step;
        state_.reset();
        return;
    }
    s.flushed = true;
}

FileResult PendingCopy::finish(Trash& trash, const ActionHooks& hooks) {
    placed_.reset();
    flush(hooks);
    if (!state_) {
        return result_;
    }
    const SystemCalls& sys = system_calls();
    State& s = *state_;
    auto stop = [this](FileResult result) {
        state_.reset();
        result_ = result;
        return result;
    };
    // What the source and the copy in place are, from the handles held.
    const auto note_placed = [this, &s, &sys](const struct stat& source) {
        struct stat copy {};
        if (sys.fstat(s.out.get(), &copy) == 0) {
            placed_ = Placed{status_of(source), status_of(copy)};
        }
    };
    // The source must still be the version that was copied.
    struct stat after {};
    if (sys.fstat(s.in.get(), &after) != 0 || after.st_size != s.in_st.st_size ||
        nanoseconds(after.st_mtim) != nanoseconds(s.in_st.st_mtim)) {
        return stop({FileOutcome::Changed});
    }

    if (!s.folder.in_place()) {
        return stop({FileOutcome::Changed});
    }
    TargetFolder& folder = s.folder;
    if (!s.exists) {
        // A name that fails where anything took it since the look.
        const QByteArray handle = "/proc/self/fd/" + QByteArray::number(s.out.get());
        const int linked = s.unnamed ? sys.linkat(AT_FDCWD, handle.constData(), folder.fd(),
                                                  folder.name().constData(), AT_SYMLINK_FOLLOW)
                                     : sys.linkat(folder.fd(), s.temp.constData(), folder.fd(),
                                                  folder.name().constData(), 0);
        if (linked != 0) {
            const int error = errno;
            if (error == EEXIST) {
                struct stat now {};
                bool there = false;
                FileResult now_result = look_at(folder.fd(), folder.name(), now, there);
                return stop(now_result.outcome == FileOutcome::Done
                                ? FileResult{FileOutcome::Changed}
                                : now_result);
            }
            return stop(failed(error));
        }
        s.placed = true;
        if (!s.unnamed) {
            sys.unlinkat(folder.fd(), s.temp.constData(), 0);
        }
        folder.keep();
        note_placed(after);
        return stop({});
    }

    // The old version goes to the trash as a second name first, so that it is in the trash and
    // at its place until the copy takes the place in one step.
    Trash::Entry kept;
    FileResult step =
        trash.put(folder.fd(), folder.path(), folder.name(), s.old_st, Trash::Way::Keep, &kept);
    if (step.outcome != FileOutcome::Done) {
        return stop(step);
    }
    // The name must still be the file that went to the trash.
    struct stat now {};
    bool there = false;
    if (look_at(folder.fd(), folder.name(), now, there).outcome != FileOutcome::Done || !there ||
        now.st_ino != s.old_st.st_ino || now.st_dev != s.old_st.st_dev) {
        Trash::take_back(kept);
        return stop({FileOutcome::Changed});
    }
    if (sys.renameat(folder.fd(), s.temp.constData(), folder.fd(), folder.name().constData()) !=
        0) {
        const int error = errno;
        Trash::take_back(kept);
        return stop(failed(error));
    }
    s.placed = true;
    folder.keep();
    note_placed(after);
    FileResult done;
    done.replaced = true;
    return stop(done);
}

FileResult copy_file(const QString& from, const QString& to, const QString& relative,
                     const SeenFile& source, const SeenFile& target, Trash& trash,
                     const ActionHooks& hooks) {
    PendingCopy copy = PendingCopy::write(from, to, relative, source, target, hooks);
    return copy.finish(trash, hooks);
}

FileResult trash_file(const QString& root, const QString& relative, const SeenFile& seen,
                      Trash& trash) {
    if (!seen.exists) {
        return {FileOutcome::Changed};
    }
    TargetFolder folder;
    FileResult step = folder.open(TargetFolders(root), relative, false);
    if (step.outcome != FileOutcome::Done) {
        return step;
    }
    struct stat st {};
    bool exists = false;
    step = look_at(folder.fd(), folder.name(), st, exists);
    if (step.outcome != FileOutcome::Done) {
        return step;
    }
    if (!exists || !matches(st, seen)) {
        return {FileOutcome::Changed};
    }
    return trash.put(folder.fd(), folder.path(), folder.name(), st, Trash::Way::Move);
}

}  // namespace quorlin
