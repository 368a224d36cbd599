/*
 * Tells whether a path is in a list through a hash table with linear probing, whose entries name
 * slots of the shared store rather than hold text. The constructor fills the table once and
 * lookups only read it. A lookup takes a path's pieces and hash to find(), unless a walk's hint
 * already settles it at the slot after the last hit. slots_not_in() indexes one store and walks
 * the other with one hint.
 */
#include "engine/path_index.h"

#include <bit>
#include <utility>

namespace quorlin {

namespace {

// Asks for the cache line at p ahead of its use, where the compiler can.
void prefetch_for_write(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

std::uint64_t tag_of(std::size_t hash) {
    return static_cast<std::uint64_t>(hash) >> 32 << 32;
}

}  // namespace

PathIndex::PathIndex(const PathList& list) : PathIndex(list.store()) {}

// count_ reads the member store_, which is declared before it and so already set; the parameter
// has been moved from by then.
PathIndex::PathIndex(std::shared_ptr<const PathStore> store)
    : store_(std::move(store)), count_(store_ ? store_->count() : 1) {
    const qsizetype count = count_;
    // At most half full, so that a lookup of a path that is not there ends soon.
    const std::size_t size = std::bit_ceil(static_cast<std::size_t>(count) * 2 + 2);
    // A power of two lets mask_ replace a modulo: 5 slots ask for 12 entries and get 16, mask 15.
    table_.assign(size, 0);
    mask_ = size - 1;
    if (!store_) {
        return;
    }
    // The hashes first, then the inserts, each with the line of an insert a few ahead asked for
    // early: the table is far larger than the caches, and every insert lands somewhere else in it.
    std::vector<std::size_t> hashes(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        hashes[static_cast<std::size_t>(i)] = store_->hash(i);
    }
    constexpr qsizetype kAhead = 16;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            prefetch_for_write(&table_[hashes[static_cast<std::size_t>(i + kAhead)] & mask_]);
        }
        const std::size_t hash = hashes[static_cast<std::size_t>(i)];
        std::size_t at = hash & mask_;
        // Equal paths are not merged: each takes its own entry, and find() meets the lowest slot
        // first.
        while (table_[at] != 0) {
            at = (at + 1) & mask_;
        }
        // The plus one keeps slot 0 from looking like a free entry; the sum must fit in 32 bits or
        // it would spill into the tag.
        table_[at] = tag_of(hash) | static_cast<std::uint64_t>(i + 1);
    }
}

qsizetype PathIndex::find(const PathStore::Pieces& path, std::size_t hash) const {
    if (!store_) {
        // An empty list holds slot 0 alone.
        return path.size() == 0 ? 0 : -1;
    }
    const std::uint64_t tag = tag_of(hash);
    // Entries are never removed, so a free one proves the path absent, and the table always has
    // one to end the loop.
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const std::uint64_t entry = table_[at];
        if (entry == 0) {
            return -1;
        }
        const auto slot = static_cast<qsizetype>(entry & 0xffffffff) - 1;
        if ((entry & ~std::uint64_t{0xffffffff}) == tag && store_->equals(slot, path)) {
            return slot;
        }
    }
}

bool PathIndex::contains(QStringView path) const {
    const PathStore::Pieces pieces = PathStore::split(path);
    // hash_of() has to agree with the store's hash(), which placed the entries, or a present path
    // would be missed.
    return find(pieces, PathStore::hash_of(pieces)) >= 0;
}

bool PathIndex::contains(const PathList& other, qsizetype i) const {
    return contains(other.store().get(), i);
}

bool PathIndex::contains(const PathStore* other, qsizetype i) const {
    if (i == 0 || other == nullptr) {
        return find({}, PathStore::hash_of({})) >= 0;
    }
    return find(other->pieces(i), other->hash(i)) >= 0;
}

bool PathIndex::contains(const PathList& other, qsizetype i, Hint& hint) const {
    return contains(other.store().get(), i, hint);
}

bool PathIndex::contains(const PathStore* other, qsizetype i, Hint& hint) const {
    if (i == 0 || other == nullptr || !store_) {
        return contains(other, i);
    }
    const PathStore& theirs = *other;
    const PathStore::Pieces path = theirs.pieces(i);
    const qsizetype next = hint.slot + 1;
    if (hint.slot >= 0 && next < count_) {
        const PathStore::Pieces mine = store_->pieces(next);
        if (mine.name == path.name) {
            // Folder numbers of two stores cannot be compared with each other, so the hint keeps
            // one pair whose texts matched; further files of that folder skip the text comparison.
            const std::uint32_t their_folder = theirs.folder_number(i);
            const std::uint32_t my_folder = store_->folder_number(next);
            bool same_folder =
                hint.folders_known && hint.other_folder == their_folder && hint.folder == my_folder;
            if (!same_folder && mine.folder == path.folder) {
                hint.other_folder = their_folder;
                hint.folder = my_folder;
                hint.folders_known = true;
                same_folder = true;
            }
            if (same_folder) {
                hint.slot = next;
                return true;
            }
        }
    }
    const qsizetype found = find(path, theirs.hash(i));
    // A miss leaves the hint alone: with A, B here and A, X, B there, X fails and B is still found
    // right after A.
    if (found < 0) {
        return false;
    }
    hint.slot = found;
    return true;
}

std::vector<qsizetype> slots_not_in(const std::shared_ptr<const PathStore>& mine,
                                    const std::shared_ptr<const PathStore>& others) {
    std::vector<qsizetype> missing;
    if (!others) {
        return missing;
    }
    const PathIndex index(mine);
    PathIndex::Hint hint;
    // Slot 0 is skipped, since every index holds the empty path.
    for (qsizetype i = 1; i < others->count(); ++i) {
        if (!index.contains(others.get(), i, hint)) {
            missing.push_back(i);
        }
    }
    return missing;
}

}  // namespace quorlin
