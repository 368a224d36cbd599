#pragma once

#include <QCompleter>

class QFileSystemModel;

namespace quorlin {

// Completes a folder box's text with the names of existing folders, read from the file system
// as the user types. Files are not offered. A leading "~" is read as the home folder, as the
// run reads it.
class FolderCompleter : public QCompleter {
    Q_OBJECT
public:
    explicit FolderCompleter(QObject* parent);

    QStringList splitPath(const QString& path) const override;

private:
    QFileSystemModel* folders_;
};

}  // namespace quorlin
