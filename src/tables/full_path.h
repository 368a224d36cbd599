#pragma once

#include <QString>

namespace quorlin {

// The full path of a file of a result table as the operating system names it, for handing to
// another program: the root, then the relative path, mapped to the native name by the file
// system layer (so a "\" or a control character inside a name stays exactly that). Empty when the
// path cannot name anything.
QString full_native_path(const QString& root, const QString& relative_path);

// The folder that holds the file of a native full path.
QString containing_folder(const QString& native_path);

}  // namespace quorlin
