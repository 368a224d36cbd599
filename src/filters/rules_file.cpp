#include "filters/rules_file.h"

#include "platform/native_names.h"
#include "platform/system_calls.h"

#include <QByteArray>
#include <QChar>

#include <sys/stat.h>

#include <cerrno>

namespace quorlin {

RulesFile read_rules_file(const FileSystem& fs, const QString& path, RulesLink link) {
    RulesFile result;
    if (link == RulesLink::Refused) {
        const QByteArray native = FileSystem::to_native(path);
        struct stat st {};
        if (native.isEmpty()) {
            return result;
        }
        if (system_calls().lstat(native.constData(), &st) != 0) {
            // Most folders of a tree have no .gitignore: one call tells so.
            if (errno == ENOENT || errno == ENOTDIR) {
                return result;
            }
        } else if (S_ISLNK(st.st_mode)) {
            result.outcome = RulesFile::Outcome::Unreadable;
            return result;
        }
    }
    FileSystem::Reader reader = fs.open_for_read(path);
    if (!reader.is_open()) {
        // Whatever is there (a folder, a file without permission, a device) but cannot be
        // opened as a file is a fault; only a path that names nothing is no file at all.
        result.outcome =
            fs.status(path) ? RulesFile::Outcome::Unreadable : RulesFile::Outcome::Missing;
        return result;
    }
    QByteArray bytes;
    constexpr qint64 kChunk = 64 * 1024;
    for (;;) {
        const qsizetype done = bytes.size();
        bytes.resize(done + kChunk);
        const qint64 got = reader.read(bytes.data() + done, kChunk);
        if (got < 0) {
            result.outcome = RulesFile::Outcome::Unreadable;
            return result;
        }
        bytes.resize(done + got);
        if (got < kChunk) {
            break;
        }
    }
    // The file system layer decodes as wanted here, but holds a native "\" as U+F05C, which in
    // a file's text is a plain "\"; its own U+F05C comes as escaped bytes, so none is lost.
    result.text =
        FileSystem::from_native(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    result.text.replace(QChar(kNativeBackslash), u'\\');
    result.outcome = RulesFile::Outcome::Read;
    return result;
}

}  // namespace quorlin
