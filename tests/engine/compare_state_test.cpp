#include "engine/compare_state.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

TEST(SlotList, SlotZeroIsAlwaysTheEmptyStringAndNeverAnEntry) {
    ResultTable table;
    EXPECT_EQ(table.last(), 0);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.at(0), QString());
    EXPECT_EQ(table.begin(), table.end());

    QString entry = QStringLiteral("\\a.txt&1&1");
    add_entry(entry, table);
    entry[1] = u'b';  // the table holds a copy
    EXPECT_EQ(table.last(), 1);
    EXPECT_FALSE(table.empty());
    EXPECT_EQ(table.at(0), QString());
    EXPECT_EQ(table.at(1), QStringLiteral("\\a.txt&1&1"));
    EXPECT_EQ(std::distance(table.begin(), table.end()), 1);
}

TEST(SlotList, HasNoSizeLimitAndEntriesKeepTheirSlots) {
    // Past the 16-bit and 32,767-entry marks that a smaller counter would stop at.
    constexpr qsizetype kEntries = 70000;
    PathList list;
    for (qsizetype i = 1; i <= kEntries; ++i) {
        list.append(QString::number(i));
    }
    ASSERT_EQ(list.last(), kEntries);
    EXPECT_EQ(list.at(0), QString());
    for (qsizetype i = 1; i <= kEntries; i += 997) {
        EXPECT_EQ(list.at(i), QString::number(i));
    }
    EXPECT_EQ(list.at(kEntries), QString::number(kEntries));
}

TEST(CompareState, TableEntriesArePathAndPlainDecimalSizes) {
    EXPECT_EQ(table_entry(QStringLiteral("\\docs\\a.txt"), 120, 120),
              QStringLiteral("\\docs\\a.txt&120&120"));
    EXPECT_EQ(table_entry(QStringLiteral("\\b.bin"), 5), QStringLiteral("\\b.bin&5"));
    // A file that vanished before its size was taken has size 0.
    EXPECT_EQ(table_entry(QStringLiteral("\\gone"), 7, 0), QStringLiteral("\\gone&7&0"));
    // Sizes past 32 bits are written whole.
    EXPECT_EQ(table_entry(QStringLiteral("\\big"), qint64(5) << 30),
              QStringLiteral("\\big&5368709120"));
    // Nothing is escaped: an "&" in the path gives one more field.
    EXPECT_EQ(table_entry(QStringLiteral("\\R&D\\x"), 1, 2).split(u'&').size(), 4);
    EXPECT_EQ(table_entry(QStringLiteral("\\R&D\\x"), 1).split(u'&').size(), 3);
}

TEST(CompareState, ResetEmptiesTheRecordButTellsARunWaitingInAYield) {
    CompareState state;
    state.left_root = QStringLiteral("/l");
    state.left_files.append(QStringLiteral("\\x"));
    add_entry(QStringLiteral("\\x&1"), state.identical);
    state.n_same = 4;
    state.running = true;
    state.pause_notice = false;
    state.export_mask = 21;
    const auto generation = state.generation;

    reset_state(state);

    // A run that waited in a yield can tell that its state was cleared under it.
    EXPECT_NE(state.generation, generation);
    EXPECT_EQ(state.left_files.last(), 0);
    EXPECT_EQ(state.left_files.at(0), QString());
    EXPECT_TRUE(state.identical.empty());
    EXPECT_EQ(state.n_same, 0);
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(state.pause_notice);
    EXPECT_EQ(state.export_mask, -1);
}

}  // namespace
}  // namespace quorlin
