#include "main_window/folder_completer.h"

#include "main_window/folder_text.h"

#include <QFileSystemModel>

namespace quorlin {

FolderCompleter::FolderCompleter(QObject* parent)
    : QCompleter(parent), folders_(new QFileSystemModel(this)) {
    folders_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    folders_->setRootPath(QString());
    setModel(folders_);
    setCompletionMode(QCompleter::PopupCompletion);
}

QStringList FolderCompleter::splitPath(const QString& path) const {
    const QString full = expand_home(path);
    // The model lists a folder in a thread of its own, and only the levels the completer has
    // walked into. The folder being typed in is asked for here, so that its names are offered
    // once they are read, even when the whole path was typed or pasted at once.
    const QString folder = folder_of_file(full);
    if (!folder.isEmpty()) {
        const QModelIndex index = folders_->index(folder);
        if (folders_->canFetchMore(index)) {
            folders_->fetchMore(index);
        }
    }
    return QCompleter::splitPath(full);
}

}  // namespace quorlin
