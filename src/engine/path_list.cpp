/*
 * Keeps a list's paths in a store made when something is first appended or room is reserved, so an
 * empty list can do without one. Copying a list appends its paths one by one to a new store, so
 * later additions to either list stay out of the other.
 */
#include "engine/path_list.h"

namespace quorlin {

PathList::PathList(const PathList& other) {
    *this = other;
}

PathList& PathList::operator=(const PathList& other) {
    // Without this test, the resets below would drop the very paths to be copied.
    if (this == &other) {
        return *this;
    }
    store_.reset();
    shared_.reset();
    if (other.store_) {
        reserve(other.last());
        for (qsizetype i = 1; i <= other.last(); ++i) {
            append(other.store_->text(i));
        }
    }
    return *this;
}

// Slot 0 is answered without the store, which may be null; any other slot needs one.
PathStore::Pieces PathList::pieces(qsizetype i) const {
    if (i == 0) {
        return {};
    }
    return store_->pieces(i);
}

PathStore& PathList::own_store() {
    if (!store_) {
        store_ = std::make_shared<PathStore>();
        shared_ = store_;
    }
    return *store_;
}

void PathList::append(QStringView path) {
    own_store().append(path);
}

void PathList::append_names(QStringView folder, QString names,
                            const std::vector<std::uint32_t>& ends) {
    // A folder without files leaves an empty list without a store.
    if (!ends.empty()) {
        own_store().append_names(folder, std::move(names), ends);
    }
}

void PathList::reserve(qsizetype n) {
    own_store().reserve(n);
}

QString full_path(const QString& root, const PathList& paths, qsizetype i) {
    return joined_path(root, paths.pieces(i));
}

}  // namespace quorlin
