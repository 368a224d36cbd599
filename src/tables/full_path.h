#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quorlin {

// The full path of a file of a result table as the operating system names it, for handing to
// another program: the root, then the relative path, mapped to the native name's own bytes by the
// file system layer (so a "\" inside a name, a control character or a byte that is no UTF-8 stays
// exactly that). A relative root is taken in the current folder, as the run took it, and the path
// begins with "/", so that no program reads it as an option or in a folder of its own. Empty when
// the path cannot name anything.
QByteArray full_native_path(const QString& root, const QString& relative_path);

// The folder that holds the file of a native full path.
QByteArray containing_folder(const QByteArray& native_path);

// The address of a native full path for the desktop: "file://" and the path's bytes, those that
// an address cannot hold percent-encoded, so that a name that is no UTF-8 keeps its bytes.
QUrl local_file_url(const QByteArray& native_path);

// A native full path as text to show: UTF-8 as it reads, with the marks of shown_text for the
// bytes that are no UTF-8 and the pictures of control characters.
QString shown_native_path(const QByteArray& native_path);

}  // namespace quorlin
