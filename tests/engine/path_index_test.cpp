#include "engine/path_index.h"

#include "engine/folder_scan.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

TEST(PathIndex, AnswersWhatTheLinearWalkAnswers) {
    PathList list;
    for (const char* path : {"\\a.txt", "\\sub\\b", "\\sub\\b", "\\C&D", "\\\xc3\xa9"}) {
        list.append(QString::fromUtf8(path));
    }
    const PathIndex index(list);
    for (const char* probe : {"", "\\a.txt", "\\A.txt", "\\a.txt ", "\\sub\\b", "\\sub", "\\C&D",
                              "\\\xc3\xa9", "\\e\xcc\x81", "a.txt"}) {
        const QString path = QString::fromUtf8(probe);
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(index.contains(path), in_list(path, list));
    }
    EXPECT_TRUE(PathIndex(PathList()).contains(QString())) << "slot 0 is in every list";
    EXPECT_FALSE(PathIndex(PathList()).contains(QStringLiteral("\\a.txt")));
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
