#pragma once

#include <QString>

namespace quorlin::bench {

// 500 rules as real .gitignore files hold them: names, extensions, anchored paths, a few
// wildcards and negations. None matches a name of the generated pairs, whose folders are
// "word_n" and files "word-n.ext" with the extensions of tree_plan.cpp.
QString realistic_rules();

}  // namespace quorlin::bench
