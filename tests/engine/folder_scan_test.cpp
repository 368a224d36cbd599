#include "engine/folder_scan.h"

#include "support/temp_tree.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::TempTree;

PathList scan(const QString& root) {
    CompareState state;
    state.root_len = root.size();
    PathList list;
    collect_files(state, root, QStringLiteral("*.*"), list);
    return list;
}

QStringList entries(const PathList& list) {
    QStringList out;
    for (const QString& s : list) {
        out << s;
    }
    return out;
}

TEST(FolderScan, FilesBeforeSubfoldersDepthFirstInListingOrder) {
    TempTree tree;
    tree.file("r1");
    tree.file("r2");
    tree.file("A/a1");
    tree.file("A/C/c1");
    tree.file("B/b1");
    const PathList list = scan(tree.root());
    EXPECT_EQ(list.at(0), QString());
    QStringList expected;
    for (const QString& n : tree.listing_order("")) {
        if (n.startsWith(u'r')) {
            expected << u'\\' + n;
        }
    }
    for (const QString& n : tree.listing_order("")) {
        if (n == QLatin1String("A")) {
            expected << QStringLiteral("\\A\\a1") << QStringLiteral("\\A\\C\\c1");
        } else if (n == QLatin1String("B")) {
            expected << QStringLiteral("\\B\\b1");
        }
    }
    EXPECT_EQ(entries(list), expected);
}

}  // namespace
}  // namespace quorlin
