#pragma once

#include "engine/path_store.h"
#include "engine/slot_list.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin {

// A list of relative paths indexed from 0, where slot 0 always holds the empty string and is
// never an entry. The entries are slots 1 to last(), so last() is the number of entries. An entry
// never moves once it has its slot, and there is no size limit.
//
// The paths are kept in a PathStore, each once: a slot's text is built when it is asked for, and
// the tables and indexes that refer to the list's paths share the store rather than copy them.
// A copy of a list is a list of its own.
class PathList {
public:
    PathList() = default;
    PathList(const PathList& other);
    PathList& operator=(const PathList& other);
    PathList(PathList&&) noexcept = default;
    PathList& operator=(PathList&&) noexcept = default;
    ~PathList() = default;

    // The last slot number, which is also the number of entries.
    qsizetype last() const { return store_ ? store_->count() - 1 : 0; }
    bool empty() const { return last() == 0; }

    // Slot i, 0 <= i <= last().
    QString at(qsizetype i) const { return i == 0 ? QString() : store_->text(i); }
    QString operator[](qsizetype i) const { return at(i); }
    // Slot i as its folder and name, without building a string.
    PathStore::Pieces pieces(qsizetype i) const;

    // Grows the list by one slot at its end holding a copy of path.
    void append(QStringView path);
    void append(const QString& path) { append(QStringView(path)); }
    // Grows the list by the files of one folder, as PathStore::append_names() takes them.
    void append_names(QStringView folder, QString names, const std::vector<std::uint32_t>& ends);
    void reserve(qsizetype n);

    // Iteration over the entries only (slots 1 to last()).
    SlotIterator<PathList> begin() const { return {this, 1}; }
    SlotIterator<PathList> end() const { return {this, last() + 1}; }

    // The store that holds the paths, shared: it only grows, and stays with whoever holds it when
    // the list is replaced. Null while the list is empty.
    const std::shared_ptr<const PathStore>& store() const { return shared_; }

private:
    PathStore& own_store();

    std::shared_ptr<PathStore> store_;
    std::shared_ptr<const PathStore> shared_;  // the same store, as the others see it
};

// root followed by slot i of paths, in one string of its exact size.
QString full_path(const QString& root, const PathList& paths, qsizetype i);

}  // namespace quorlin
