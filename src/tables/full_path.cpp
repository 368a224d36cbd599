/*
 * Builds native full paths from a root and a relative path, and cuts such paths back to their
 * folder.
 */
#include "tables/full_path.h"

#include "platform/file_system.h"

#include <QFile>

namespace quorlin {

QString full_native_path(const QString& root, const QString& relative_path) {
    const QByteArray native = FileSystem::to_native(root + relative_path);
    return native.isEmpty() ? QString() : QFile::decodeName(native);
}

QString containing_folder(const QString& native_path) {
    const qsizetype slash = native_path.lastIndexOf(u'/');
    if (slash < 0) {
        return QString();
    }
    // For "/a" the slash is at 0, and left(0) would be empty.
    return slash == 0 ? QStringLiteral("/") : native_path.left(slash);
}

}  // namespace quorlin
