#include "actions/trash.h"

#include "platform/file_system.h"
#include "platform/system_calls.h"

#include <QDateTime>
#include <QDir>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorlin {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder `name` of dir_fd, made (mode 0700) where it is missing; never through a link.
Fd folder_in(int dir_fd, const char* name) {
    const SystemCalls& sys = system_calls();
    int fd = sys.openat(dir_fd, name, kFolderFlags, 0);
    // Made where missing; another action's helper may make it at the same moment.
    if (fd < 0 && errno == ENOENT && (sys.mkdirat(dir_fd, name, 0700) == 0 || errno == EEXIST)) {
        fd = sys.openat(dir_fd, name, kFolderFlags, 0);
    }
    return Fd(fd);
}

// The folder at an absolute native path, made with every missing folder above it.
Fd folder_at(const QByteArray& path) {
    const SystemCalls& sys = system_calls();
    Fd dir(sys.open("/", kFolderFlags, 0));
    for (const QByteArray& name : path.split('/')) {
        if (!dir.valid()) {
            break;
        }
        if (name.isEmpty()) {
            continue;
        }
        // The folders above the trash are the user's: a link among them is theirs to make.
        int fd = sys.openat(dir.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd < 0 && errno == ENOENT &&
            (sys.mkdirat(dir.get(), name.constData(), 0700) == 0 || errno == EEXIST)) {
            fd = sys.openat(dir.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        }
        dir = Fd(fd);
    }
    return dir;
}

QByteArray parent_of(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The mount point of the file system of `folder`: the highest folder above it on its device.
QByteArray top_of(const QByteArray& folder, dev_t device) {
    const SystemCalls& sys = system_calls();
    QByteArray top = folder;
    while (top != "/") {
        const QByteArray up = parent_of(top);
        struct stat st {};
        if (sys.stat(up.constData(), &st) != 0 || st.st_dev != device) {
            break;
        }
        top = up;
    }
    return top;
}

bool write_whole(int fd, const QByteArray& bytes) {
    return FileSystem::write_all(fd, bytes.constData(), bytes.size());
}

}  // namespace

QByteArray Trash::home_trash_path() {
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (data.isEmpty() || !data.startsWith('/')) {
        data = QFile::encodeName(QDir::homePath()) + "/.local/share";
    }
    return data + "/Trash";
}

Trash::Trash(QByteArray home) : home_(std::move(home)) {}

bool Trash::trash_for(dev_t device, const QByteArray& folder, Fd& files, Fd& info,
                      QByteArray& top) {
    const SystemCalls& sys = system_calls();
    Fd trash = folder_at(home_);
    struct stat st {};
    if (!trash.valid() || sys.fstat(trash.get(), &st) != 0 || st.st_dev != device) {
        // The top-level trash of the file's own file system.
        top = top_of(folder, device);
        const QByteArray uid = QByteArray::number(::getuid());
        Fd top_fd(sys.open(top.constData(), kFolderFlags, 0));
        trash = Fd();
        struct stat shared {};
        if (top_fd.valid() &&
            sys.fstatat(top_fd.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0) {
            Fd admin(sys.openat(top_fd.get(), ".Trash", kFolderFlags, 0));
            if (admin.valid()) {
                trash = folder_in(admin.get(), uid.constData());
            }
        }
        if (!trash.valid() && top_fd.valid()) {
            trash = folder_in(top_fd.get(), (".Trash-" + uid).constData());
        }
        if (!trash.valid() || sys.fstat(trash.get(), &st) != 0 || st.st_dev != device ||
            st.st_uid != ::getuid()) {
            return false;
        }
        if (top == "/") {
            top.clear();
        }
        top += '/';
    } else {
        top.clear();
    }
    files = folder_in(trash.get(), "files");
    info = folder_in(trash.get(), "info");
    return files.valid() && info.valid();
}

FileResult Trash::put(int dir_fd, const QByteArray& folder, const QByteArray& name,
                      const struct stat& seen, Way way, Entry* entry) {
    const SystemCalls& sys = system_calls();
    Entry made;
    QByteArray top;
    if (!trash_for(seen.st_dev, folder, made.files, made.info, top)) {
        return {FileOutcome::NoTrash};
    }
    QByteArray path = folder + '/' + name;
    if (!top.isEmpty() && path.startsWith(top)) {
        path = path.mid(top.size());
    }
    const QByteArray record =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QString::fromLocal8Bit(path), "/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() +
        "\n";
    // The record is the name's claim in the trash: made new, so no other entry's is taken.
    Fd info;
    for (int n = 1; n < 10000 && !info.valid(); ++n) {
        made.name = n == 1 ? name : name + '.' + QByteArray::number(n);
        struct stat taken {};
        if (sys.fstatat(made.files.get(), made.name.constData(), &taken, AT_SYMLINK_NOFOLLOW) ==
            0) {
            continue;
        }
        info = Fd(sys.openat(made.info.get(), (made.name + ".trashinfo").constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info.valid() && errno != EEXIST) {
            return {FileOutcome::Failed, errno};
        }
    }
    if (!info.valid()) {
        return {FileOutcome::Failed, EEXIST};
    }
    const QByteArray info_name = made.name + ".trashinfo";
    auto drop_record = [&] { sys.unlinkat(made.info.get(), info_name.constData(), 0); };
    if (!write_whole(info.get(), record) || sys.fsync(info.get()) != 0) {
        const int error = errno;
        drop_record();
        return {FileOutcome::Failed, error};
    }
    info = Fd();
    const int moved =
        way == Way::Move
            ? sys.renameat(dir_fd, name.constData(), made.files.get(), made.name.constData())
            : sys.linkat(dir_fd, name.constData(), made.files.get(), made.name.constData(), 0);
    if (moved != 0) {
        const int error = errno;
        drop_record();
        // A trash that cannot hold the file where it lies (another file system, or one without
        // second names) cannot take it.
        if (error == EXDEV || error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
            return {FileOutcome::NoTrash};
        }
        return {FileOutcome::Failed, error};
    }
    // What went in must be the file the caller checked, not one put in its place meanwhile.
    struct stat in {};
    if (sys.fstatat(made.files.get(), made.name.constData(), &in, AT_SYMLINK_NOFOLLOW) != 0 ||
        in.st_dev != seen.st_dev || in.st_ino != seen.st_ino) {
        // Put back under its name; where something has taken that name since, it stays in the
        // trash with its record.
        if (way == Way::Move &&
            sys.linkat(made.files.get(), made.name.constData(), dir_fd, name.constData(), 0) != 0) {
            return {FileOutcome::Changed};
        }
        sys.unlinkat(made.files.get(), made.name.constData(), 0);
        drop_record();
        return {FileOutcome::Changed};
    }
    sys.fsync(made.files.get());
    if (entry != nullptr) {
        *entry = std::move(made);
    }
    return {};
}

void Trash::take_back(const Entry& entry) {
    const SystemCalls& sys = system_calls();
    sys.unlinkat(entry.files.get(), entry.name.constData(), 0);
    sys.unlinkat(entry.info.get(), (entry.name + ".trashinfo").constData(), 0);
}

}  // namespace quorlin
