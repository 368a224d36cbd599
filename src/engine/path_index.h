#pragma once

#include "engine/path_list.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin {

// The membership test of a path list as a hash table, built once after the scan: contains()
// answers exactly what the linear walk of in_list() answers (slot 0, the empty string, included),
// in constant time. It refers to the paths in the list's store, which it shares, so it stays valid
// if the list is replaced; paths appended to the list later are not in it.
//
// The table is one array of slot numbers with a part of each path's hash beside them, so that a
// lookup touches one or two cache lines and compares a path only when that part matches.
class PathIndex {
public:
    explicit PathIndex(const PathList& list);

    bool contains(QStringView path) const;
    bool contains(const QString& path) const { return contains(QStringView(path)); }
    // Whether slot i of other is in the index, without building its string.
    bool contains(const PathList& other, qsizetype i) const;

private:
    bool find(const PathStore::Pieces& path, std::size_t hash) const;

    std::shared_ptr<const PathStore> store_;
    // 0 is free; otherwise the slot number plus one in the low half, the hash's high half above.
    std::vector<std::uint64_t> table_;
    std::size_t mask_ = 0;
};

}  // namespace quorlin
