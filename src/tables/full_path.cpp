#include "tables/full_path.h"

#include "platform/file_system.h"
#include "platform/native_names.h"
#include "platform/shown_text.h"

#include <unistd.h>

#include <cerrno>

namespace quorlin {

namespace {

// The current folder's own bytes; empty when it has none (it was removed).
QByteArray current_folder() {
    QByteArray buffer(4096, Qt::Uninitialized);
    while (::getcwd(buffer.data(), static_cast<std::size_t>(buffer.size())) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.truncate(static_cast<qsizetype>(std::char_traits<char>::length(buffer.constData())));
    return buffer;
}

}  // namespace

QByteArray full_native_path(const QString& root, const QString& relative_path) {
    QByteArray native = FileSystem::to_native(root + relative_path);
    if (native.isEmpty() || native.startsWith('/')) {
        return native;
    }
    const QByteArray folder = current_folder();
    if (!folder.startsWith('/')) {
        return {};
    }
    return folder + (folder.endsWith('/') ? "" : "/") + native;
}

QByteArray containing_folder(const QByteArray& native_path) {
    const qsizetype slash = native_path.lastIndexOf('/');
    if (slash < 0) {
        return {};
    }
    return slash == 0 ? QByteArray("/") : native_path.left(slash);
}

QUrl local_file_url(const QByteArray& native_path) {
    // The characters a path of an address may hold stay as they are, so that a name in UTF-8
    // gives the very address QUrl::fromLocalFile gives.
    return QUrl::fromEncoded("file://" + native_path.toPercentEncoding("/!$&'()*+,;=:@~[]"),
                             QUrl::TolerantMode);
}

QString shown_native_path(const QByteArray& native_path) {
    // The file system layer's decoding holds a "\" of a name as U+F05C and the name's own U+F05C
    // as its three bytes; in a native path both are themselves again.
    QString text = FileSystem::from_native(native_path.constData(),
                                           static_cast<std::size_t>(native_path.size()));
    text.replace(QChar(kNativeBackslash), u'\\');
    static const QString own_f05c = QString(QChar(0xDCEF)) + QChar(0xDC81) + QChar(0xDC9C);
    text.replace(own_f05c, QString(QChar(kNativeBackslash)));
    return shown_text(text);
}

}  // namespace quorlin
