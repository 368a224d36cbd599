#pragma once

#include "support/temp_tree.h"

namespace quorlin::testing {

// The worked example in the tree's folders "a" (left) and "b" (right): three left paths, one
// identical pair (x.txt, 10 bytes), one pair of different sizes (sub/y.txt, 5 and 7 bytes), a
// file only the left has (z.txt, 3 bytes) and one only the right has (w.txt, 4 bytes).
void make_worked_example(TempTree& tree);

}  // namespace quorlin::testing
