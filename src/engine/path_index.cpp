#include "engine/path_index.h"

#include <bit>

namespace quorlin {

namespace {

std::uint64_t tag_of(std::size_t hash) {
    return static_cast<std::uint64_t>(hash) >> 32 << 32;
}

}  // namespace

PathIndex::PathIndex(const PathList& list) : store_(list.store()) {
    const qsizetype count = list.last() + 1;
    // At most half full, so that a lookup of a path that is not there ends soon.
    const std::size_t size = std::bit_ceil(static_cast<std::size_t>(count) * 2 + 2);
    table_.assign(size, 0);
    mask_ = size - 1;
    if (!store_) {
        return;
    }
    for (qsizetype i = 0; i < count; ++i) {
        const std::size_t hash = store_->hash(i);
        std::size_t at = hash & mask_;
        while (table_[at] != 0) {
            at = (at + 1) & mask_;
        }
        table_[at] = tag_of(hash) | static_cast<std::uint64_t>(i + 1);
    }
}

bool PathIndex::find(const PathStore::Pieces& path, std::size_t hash) const {
    if (!store_) {
        // An empty list holds slot 0 alone.
        return path.size() == 0;
    }
    const std::uint64_t tag = tag_of(hash);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const std::uint64_t slot = table_[at];
        if (slot == 0) {
            return false;
        }
        if ((slot & ~std::uint64_t{0xffffffff}) == tag &&
            store_->equals(static_cast<qsizetype>(slot & 0xffffffff) - 1, path)) {
            return true;
        }
    }
}

bool PathIndex::contains(QStringView path) const {
    const PathStore::Pieces pieces = PathStore::split(path);
    return find(pieces, PathStore::hash_of(pieces));
}

bool PathIndex::contains(const PathList& other, qsizetype i) const {
    if (i == 0 || !other.store()) {
        return find({}, PathStore::hash_of({}));
    }
    return find(other.pieces(i), other.store()->hash(i));
}

}  // namespace quorlin
