#include "platform/save_file.h"

#include "platform/file_system.h"
#include "platform/system_calls.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace quorlin {

namespace {

// The signals that end a program which does not handle them, and which a program can handle.
constexpr std::array kEndingSignals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// While a save is in its commit, or its new file has a name of its own, those of the signals that
// would end the program at once go to on_ending_signal instead. Only the thread that saves sets
// these; the handler may run on any thread, so what it reads is atomic or written before it is
// armed.
std::atomic<int> deferring{0};        // commits in progress
std::atomic<int> deferred_signal{0};  // a signal that came during one
std::atomic<bool> name_armed{false};  // armed_name is to be removed when a signal ends the program
char armed_name[PATH_MAX + 16];
int handler_users = 0;
std::array<bool, kEndingSignals.size()> handler_installed{};

extern "C" void on_ending_signal(int signal) {
    if (deferring.load() > 0) {
        deferred_signal.store(signal);
        return;
    }
    if (name_armed.load()) {
        ::unlink(armed_name);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Blocked until this handler returns, then it ends the program as it would have.
    ::raise(signal);
}

// Takes the ending signals that nothing handles; a program that handles one itself lives on
// through it, and the save then ends as usual.
void take_ending_signals() {
    if (handler_users++ > 0) {
        return;
    }
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction old {};
        handler_installed[i] = false;
        if (::sigaction(kEndingSignals[i], nullptr, &old) != 0 ||
            (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        for (const int other : kEndingSignals) {
            sigaddset(&action.sa_mask, other);
        }
        action.sa_flags = SA_RESTART;
        handler_installed[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
}

void give_back_ending_signals() {
    if (--handler_users > 0) {
        return;
    }
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction current {};
        if (!handler_installed[i] || ::sigaction(kEndingSignals[i], nullptr, &current) != 0 ||
            current.sa_handler != on_ending_signal) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(kEndingSignals[i], &action, nullptr);
        handler_installed[i] = false;
    }
}

// For its lifetime, an ending signal waits; it takes effect when the object ends, the ending
// signals given back.
class SignalsWait {
public:
    SignalsWait() {
        take_ending_signals();
        deferring.fetch_add(1);
    }
    ~SignalsWait() {
        if (deferring.fetch_sub(1) == 1) {
            const int signal = deferred_signal.exchange(0);
            give_back_ending_signals();
            if (signal != 0) {
                ::raise(signal);
            }
            return;
        }
        give_back_ending_signals();
    }
    SignalsWait(const SignalsWait&) = delete;
    SignalsWait& operator=(const SignalsWait&) = delete;
};

// Until disarm_removal(), a signal that ends the program removes name first. One name at a time:
// a second save meanwhile keeps its own name unguarded.
bool arm_removal(const QByteArray& name) {
    if (name_armed.load() || name.size() >= qsizetype{sizeof armed_name}) {
        return false;
    }
    take_ending_signals();
    std::memcpy(armed_name, name.constData(), static_cast<std::size_t>(name.size()) + 1);
    name_armed.store(true);
    return true;
}

void disarm_removal() {
    name_armed.store(false);
    give_back_ending_signals();
}

// The file a chain of links ends at; the path itself when it is no link. A chain too long to end
// (a loop) leaves the path as it is, so the link itself is replaced. Empty when a link of the
// chain cannot be read: the file it names is not known, and the link is no file to replace.
QByteArray follow_links(const QByteArray& path) {
    QByteArray current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (system_calls().lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        char target[PATH_MAX];
        const ssize_t n = system_calls().readlink(current.constData(), target, sizeof target);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) {
            if (n == static_cast<ssize_t>(sizeof target)) {
                errno = ENAMETOOLONG;
            }
            return {};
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

bool pwrite_all(int fd, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = system_calls().pwrite(fd, bytes.constData() + done,
                                                static_cast<size_t>(bytes.size() - done), done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

// The whole content of the open file, or false when it cannot be read.
bool read_whole(int fd, QByteArray& out) {
    out.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = system_calls().pread(fd, buffer, sizeof buffer, out.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        out.append(buffer, n);
    }
}

}  // namespace

SaveFile::SaveFile(const QString& path) : SaveFile(FileSystem::to_native(path)) {}

SaveFile::SaveFile(const QByteArray& native) {
    if (native.isEmpty()) {
        return;
    }
    target_ = follow_links(native);
    if (target_.isEmpty()) {
        return;
    }
    struct stat existing {};
    if (system_calls().stat(target_.constData(), &existing) == 0) {
        // Asked before anything is opened: opening a pipe waits for a reader.
        if (!S_ISREG(existing.st_mode) || system_calls().access(target_.constData(), W_OK) != 0) {
            return;
        }
        replaces_ = true;
    } else if (errno != ENOENT) {
        return;
    }
    open_beside(existing.st_mode, existing.st_uid, existing.st_gid);
    if (fd_ < 0 && replaces_ && (errno == EACCES || errno == EPERM)) {
        open_in_place(existing.st_dev, existing.st_ino);
    }
}

void SaveFile::open_beside(mode_t old_mode, uid_t old_owner, gid_t old_group) {
    // A replacement is nobody else's to read before it has the old file's owner and permissions.
    const mode_t mode = replaces_ ? 0600 : 0666;
#if defined(O_TMPFILE)
    // A file without a name until it is complete: a crash part-way leaves nothing behind. It is
    // given its name through /proc, without which it could not be.
    if (system_calls().access("/proc/self/fd", X_OK) == 0) {
        fd_ = system_calls().open(folder_of(target_).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                                  mode);
    }
#endif
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        const QByteArray name = name_beside(target_);
        fd_ = system_calls().open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            temp_ = name;
            armed_ = arm_removal(temp_);
        } else if (errno != EEXIST) {
            return;
        }
    }
    if (fd_ < 0 || !replaces_) {
        return;
    }
    // The owner first: giving a file away clears its set-id bits.
    const bool owned = system_calls().fchown(fd_, old_owner, old_group) == 0;
    const int error = errno;
    if (!owned || system_calls().fchmod(fd_, old_mode & 07777) != 0) {
        drop();
        // Someone else's file cannot be replaced by one of the user's own: EPERM writes in place.
        errno = owned ? EIO : error;
    }
}

void SaveFile::open_in_place(dev_t device, ino_t inode) {
    // Read as well as written, so that the old text can be put back when the new one fails.
    const int fd =
        system_calls().open(target_.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    if (system_calls().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != device ||
        st.st_ino != inode) {
        system_calls().close(fd);
        return;
    }
    fd_ = fd;
    in_place_ = true;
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
        system_calls().unlink(temp_.constData());
        temp_.clear();
    }
    disarm();
    text_.clear();
}

void SaveFile::disarm() {
    if (armed_) {
        disarm_removal();
        armed_ = false;
    }
}

bool SaveFile::write(const char* data, qint64 size) {
    if (fd_ < 0 || failed_) {
        return false;
    }
    if (in_place_) {
        text_.append(data, size);
        return true;
    }
    if (!FileSystem::write_all(fd_, data, size)) {
        failed_ = true;
        return false;
    }
    // A replacement waits for the disk at its commit. Starting that for each piece as soon as it
    // is written lets the disk work while the rest is composed, instead of all at the end. A
    // hint only: its failure changes nothing.
    if (replaces_) {
        system_calls().start_writeback(fd_, written_, size);
    }
    written_ += size;
    return true;
}

bool SaveFile::commit() {
    if (fd_ < 0 || failed_) {
        drop();
        return false;
    }
    const SignalsWait signals_wait;
    const bool done = in_place_ ? commit_in_place() : commit_beside();
    if (!done) {
        drop();
    }
    return done;
}

bool SaveFile::commit_beside() {
    if (replaces_ && system_calls().sync(fd_) != 0) {
        return false;
    }
    if (temp_.isEmpty()) {
        // The nameless file gets its name: the target's own when there is none yet, else one
        // beside it to move over the target.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        if (!replaces_ && system_calls().linkat(AT_FDCWD, self.constData(), AT_FDCWD,
                                                target_.constData(), AT_SYMLINK_FOLLOW) == 0) {
            const bool closed = system_calls().close(fd_) == 0;
            fd_ = -1;
            if (!closed) {
                system_calls().unlink(target_.constData());
            }
            return closed;
        }
        for (int attempt = 0; temp_.isEmpty() && attempt < 100; ++attempt) {
            const QByteArray name = name_beside(target_);
            if (system_calls().linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(),
                                      AT_SYMLINK_FOLLOW) == 0) {
                temp_ = name;
                armed_ = arm_removal(temp_);
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (temp_.isEmpty()) {
            return false;
        }
    }
    // A failed close may be the first word of a failed write (a network file system).
    const bool closed = system_calls().close(fd_) == 0;
    fd_ = -1;
    if (!closed || system_calls().rename(temp_.constData(), target_.constData()) != 0) {
        return false;
    }
    temp_.clear();
    disarm();
    return true;
}

bool SaveFile::commit_in_place() {
    QByteArray old_text;
    if (!read_whole(fd_, old_text)) {
        return false;
    }
    const auto put = [this](const QByteArray& text) {
        return pwrite_all(fd_, text) && system_calls().ftruncate(fd_, text.size()) == 0 &&
               system_calls().sync(fd_) == 0;
    };
    if (!put(text_)) {
        put(old_text);
        return false;
    }
    // The text is on the disk: what a close could still report is past.
    system_calls().close(fd_);
    fd_ = -1;
    text_.clear();
    return true;
}

}  // namespace quorlin
