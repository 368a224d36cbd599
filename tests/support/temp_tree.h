#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quorlin::testing {

// A real folder tree in a temporary folder, removed with the object. Paths given to it are
// relative, with "/" as the separator.
class TempTree {
public:
    TempTree();
    // Removes the whole tree, also names that are not UTF-8, folders too deep for a path and
    // folders without permissions.
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    bool valid() const { return dir_.isValid(); }
    // The root folder's native path, without a trailing separator.
    QString root() const { return dir_.path(); }
    // The native path of a relative path.
    QString path(const QString& relative) const;

    // Creates the file (and its folders) holding exactly bytes.
    void file(const QString& relative, const QByteArray& bytes = {});
    // A file of size bytes, filled with a repeating pattern that depends on seed.
    void sized_file(const QString& relative, qint64 size, char seed = 'a');
    void folder(const QString& relative);
    void link(const QString& relative, const QString& target);
    // A named pipe and a socket file: entries that are neither a regular file nor a folder.
    void fifo(const QString& relative);
    void socket(const QString& relative);

    // A file whose relative path is given as native bytes, for names that no QString spells
    // the usual way (bytes that are not UTF-8, a "\" inside a name).
    void native_file(const QByteArray& relative, const QByteArray& bytes = {});
    // The native form of a relative path, for direct system calls.
    QByteArray native(const QString& relative) const;

    // The plain names of a folder in the order the operating system lists them, without "."
    // and "..", decoded as the file system layer decodes names: the order a scan must follow.
    QStringList listing_order(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

}  // namespace quorlin::testing
