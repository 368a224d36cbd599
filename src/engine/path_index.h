#pragma once

#include "engine/path_list.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin {

// The membership test of a path list as a hash table, built once after the scan: contains() is
// true when some slot of the list, slot 0 (the empty string) included, holds exactly the path
// (letter case counts, no normalisation), in constant time. It refers to the paths in the list's
// store, which it shares, so it stays valid if the list is replaced; paths appended to the list
// later are not in it.
//
// The table is one array of slot numbers with a part of each path's hash beside them, so that a
// lookup touches one or two cache lines and compares a path only when that part matches.
class PathIndex {
public:
    // Where a walk over another list found its last path. Two lists of like trees hold their
    // common paths in nearly the same order, so the walk looks for the next path right after that
    // one first, which reads the list in order instead of all over the table.
    struct Hint {
        qsizetype slot = -1;  // the slot found last, -1 before the first
        // A folder of the other list's store and one of the index's that are the same text.
        std::uint32_t other_folder = 0;
        std::uint32_t folder = 0;
        bool folders_known = false;
    };

    explicit PathIndex(const PathList& list);
    // The index of the paths a store holds, for whoever holds the store without its list.
    explicit PathIndex(std::shared_ptr<const PathStore> store);

    bool contains(QStringView path) const;
    bool contains(const QString& path) const { return contains(QStringView(path)); }
    // Whether slot i of other is in the index, without building its string.
    bool contains(const PathList& other, qsizetype i) const;
    // The same for a walk over other, one hint for the whole walk; the answer is the same, only
    // quicker.
    bool contains(const PathList& other, qsizetype i, Hint& hint) const;
    // The same for slot i of the store other (null for an empty list).
    bool contains(const PathStore* other, qsizetype i, Hint& hint) const;

private:
    // Whether the index holds the path of slot i of the store other (null for an empty list).
    bool contains(const PathStore* other, qsizetype i) const;
    // The slot that holds path, or -1.
    qsizetype find(const PathStore::Pieces& path, std::size_t hash) const;

    std::shared_ptr<const PathStore> store_;
    qsizetype count_ = 0;  // the slots the index holds
    // 0 is free; otherwise the slot number plus one in the low half, the hash's high half above.
    std::vector<std::uint64_t> table_;
    std::size_t mask_ = 0;
};

// The slots of others, in order, whose paths the store mine does not hold (either may be null, an
// empty list). Both stores must not grow meanwhile.
std::vector<qsizetype> slots_not_in(const std::shared_ptr<const PathStore>& mine,
                                    const std::shared_ptr<const PathStore>& others);

}  // namespace quorlin
