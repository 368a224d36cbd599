#include "engine/path_index.h"

namespace quorlin {

PathIndex::PathIndex(const PathList& list) {
    paths_.reserve(list.last() + 1);
    for (qsizetype i = 0; i <= list.last(); ++i) {
        paths_.insert(list.at(i));
    }
}

}  // namespace quorlin
