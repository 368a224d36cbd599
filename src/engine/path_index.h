#pragma once

#include "engine/slot_list.h"

#include <QSet>
#include <QString>

namespace quorlin {

// The membership test of a path list as a hash set, built once after the scan: contains() answers
// exactly what the linear walk of in_list() answers (slot 0, the empty string, included), in
// constant time. It holds its own copies of the paths, so it stays valid if the list is replaced.
class PathIndex {
public:
    explicit PathIndex(const PathList& list);

    bool contains(const QString& path) const { return paths_.contains(path); }

private:
    QSet<QString> paths_;
};

}  // namespace quorlin
