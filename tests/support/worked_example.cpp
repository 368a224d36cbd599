/*
 * Fills two folders of a tree with six small files, relying on TempTree::file() to make the
 * folders on the way.
 */
#include "support/worked_example.h"

namespace quorlin::testing {

void make_worked_example(TempTree& tree) {
    tree.file(QStringLiteral("a/x.txt"), "0123456789");
    tree.file(QStringLiteral("a/z.txt"), "zzz");
    tree.file(QStringLiteral("a/sub/y.txt"), "yyyyy");
    tree.file(QStringLiteral("b/w.txt"), "wwww");
    tree.file(QStringLiteral("b/x.txt"), "0123456789");
    tree.file(QStringLiteral("b/sub/y.txt"), "yyyyyyy");
}

}  // namespace quorlin::testing
