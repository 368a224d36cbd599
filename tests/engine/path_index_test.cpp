#include "engine/path_index.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace quorlin {
namespace {

// Whether some slot of the list, slot 0 included, holds exactly path: the walk the index answers
// for in constant time.
bool in_list(const QString& path, const PathList& list) {
    for (qsizetype i = 0; i <= list.last(); ++i) {
        if (list.at(i) == path) {
            return true;
        }
    }
    return false;
}

TEST(PathIndex, MatchesExactlyWithSlotZeroIncluded) {
    PathList list;
    for (const char* path : {"\\a.txt", "\\sub\\b", "\\sub\\b", "\\C&D", "\\\xc3\xa9"}) {
        list.append(QString::fromUtf8(path));
    }
    const PathIndex index(list);
    // Letter case counts, and the same name in another normal form is another name.
    const std::pair<const char*, bool> rows[] = {
        {"", true},  // slot 0
        {"\\a.txt", true}, {"\\A.txt", false},   {"\\a.txt ", false},
        {"a.txt", false},  {"\\sub\\b", true},   {"\\sub", false},
        {"\\C&D", true},   {"\\\xc3\xa9", true}, {"\\e\xcc\x81", false},
    };
    for (const auto& [probe, found] : rows) {
        const QString path = QString::fromUtf8(probe);
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(index.contains(path), found);
    }
    EXPECT_TRUE(PathIndex(PathList()).contains(QString())) << "slot 0 is in every list";
    EXPECT_FALSE(PathIndex(PathList()).contains(QStringLiteral("\\a.txt")));
}

// Paths in many folders, some folders coming back after others, some paths in both lists and
// some in one only: the lookups by text and by slot of the other list agree with the linear walk.
TEST(PathIndex, FindsPathsOfManyFoldersByTextAndBySlot) {
    PathList left;
    PathList right;
    for (int i = 0; i < 3000; ++i) {
        const QString folder = QStringLiteral("\\d%1\\e%2\\").arg(i % 37).arg(i % 5);
        const QString path = folder + QStringLiteral("f%1").arg(i);
        left.append(path);
        if (i % 3 != 0) {
            right.append(path);
        }
        if (i % 7 == 0) {
            right.append(folder + QStringLiteral("g%1").arg(i));
        }
    }
    right.append(QStringLiteral("no folder"));
    const PathIndex left_index(left);
    const PathIndex right_index(right);
    for (qsizetype i = 0; i <= left.last(); ++i) {
        const bool expected = in_list(left.at(i), right);
        ASSERT_EQ(right_index.contains(left.at(i)), expected) << left.at(i).toStdString();
        ASSERT_EQ(right_index.contains(left, i), expected) << left.at(i).toStdString();
        ASSERT_TRUE(left_index.contains(left, i));
    }
    PathIndex::Hint left_hint;
    PathIndex::Hint right_hint;
    for (qsizetype i = 0; i <= right.last(); ++i) {
        const bool expected = in_list(right.at(i), left);
        ASSERT_EQ(left_index.contains(right, i), expected) << right.at(i).toStdString();
        ASSERT_EQ(left_index.contains(right, i, left_hint), expected) << right.at(i).toStdString();
    }
    // A walk in an order of its own: names that follow each other in one folder, then a path of
    // the same name in another folder right where the hint looks.
    for (qsizetype i = left.last(); i >= 0; --i) {
        ASSERT_EQ(right_index.contains(left, i, right_hint), in_list(left.at(i), right))
            << left.at(i).toStdString();
    }
    EXPECT_TRUE(right_index.contains(QStringLiteral("no folder")));
    EXPECT_FALSE(right_index.contains(QStringLiteral("\\no folder")));
}

// The paths only one list has, sought apart from any list: the slots of the linear walk, in order,
// with an empty list on either side.
TEST(PathIndex, SlotsNotInTheOtherStoreAreThoseOfTheWalk) {
    PathList left;
    PathList right;
    for (int i = 0; i < 2000; ++i) {
        const QString path = QStringLiteral("\\d%1\\f%2").arg(i % 23).arg(i);
        if (i % 4 != 0) {
            left.append(path);
        }
        if (i % 3 != 0) {
            right.append(path);
        }
    }
    right.append(QString());  // the empty path is slot 0 of every list
    std::vector<qsizetype> walked;
    for (qsizetype i = 1; i <= right.last(); ++i) {
        if (!in_list(right.at(i), left)) {
            walked.push_back(i);
        }
    }
    ASSERT_FALSE(walked.empty());
    EXPECT_EQ(slots_not_in(left.store(), right.store()), walked);

    std::vector<qsizetype> all(static_cast<std::size_t>(right.last()) - 1);
    std::iota(all.begin(), all.end(), 1);  // every slot but the empty path
    EXPECT_EQ(slots_not_in(nullptr, right.store()), all);
    EXPECT_TRUE(slots_not_in(left.store(), nullptr).empty());
}

TEST(PathIndex, HintLooksRightAfterTheLastPathFoundButAnswersExactly) {
    PathList index_list;
    for (const char* path : {"\\a\\x", "\\a\\y", "\\b\\y", "\\b\\z", "\\c\\Y"}) {
        index_list.append(QString::fromLatin1(path));
    }
    PathList walked;
    // Each path's successor in the index has the same name in another folder, or another letter
    // case, or is the very path.
    for (const char* path : {"\\a\\x", "\\q\\y", "\\a\\x", "\\b\\y", "\\b\\z", "\\c\\y", "\\a\\y",
                             "\\c\\Y", "\\a\\x"}) {
        walked.append(QString::fromLatin1(path));
    }
    const PathIndex index(index_list);
    PathIndex::Hint hint;
    for (qsizetype i = 1; i <= walked.last(); ++i) {
        SCOPED_TRACE(walked.at(i).toStdString());
        EXPECT_EQ(index.contains(walked, i, hint), in_list(walked.at(i), index_list));
    }
}

TEST(PathIndex, OutlivesItsList) {
    PathList list;
    list.append(QStringLiteral("\\kept"));
    const PathIndex index(list);
    list = PathList();
    EXPECT_TRUE(index.contains(QStringLiteral("\\kept")));
}

}  // namespace
}  // namespace quorlin
