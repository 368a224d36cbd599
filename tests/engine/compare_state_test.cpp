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

TEST(CompareState, TableKindsNumberTablesBitsAndFields) {
    CompareState state;
    struct Row {
        TableKind kind;
        int value;
        ResultTable* table;
        int bit;
        int fields;
    };
    const Row rows[] = {
        {TableKind::OnlyLeft, 0, &state.only_left, 1, 2},
        {TableKind::OnlyRight, 1, &state.only_right, 2, 2},
        {TableKind::Identical, 2, &state.identical, 4, 3},
        {TableKind::ContentOnly, 3, &state.content_diff, 8, 3},
        {TableKind::SizeAndContent, 4, &state.size_diff, 16, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(static_cast<int>(row.kind), row.value);
        EXPECT_EQ(&state.table(row.kind), row.table);
        EXPECT_EQ(&std::as_const(state).table(row.kind), row.table);
        EXPECT_EQ(mask_bit(row.kind), row.bit);
        EXPECT_EQ(entry_field_count(row.kind), row.fields);
    }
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

TEST(CompareState, ResetPutsEveryFieldBack) {
    CompareState state;
    state.root_len = 9;
    state.left_root = QStringLiteral("/l");
    state.right_root = QStringLiteral("/r");
    for (PathList* list : {&state.left_files, &state.right_files}) {
        list->append(QStringLiteral("\\x"));
    }
    for (int kind = 0; kind < kTableKindCount; ++kind) {
        add_entry(QStringLiteral("\\x&1"), state.table(static_cast<TableKind>(kind)));
    }
    state.examined = 3;
    state.n_same = 4;
    state.n_different = 5;
    state.n_only_left = 6;
    state.n_only_right = 7;
    state.paused = true;
    state.stop_requested = true;
    state.running = true;
    state.pause_notice = false;
    state.export_mask = 21;
    const auto generation = state.generation;

    reset_state(state);

    EXPECT_EQ(state.root_len, 0);
    EXPECT_EQ(state.left_root, QString());
    EXPECT_EQ(state.right_root, QString());
    for (const PathList* list : {&state.left_files, &state.right_files}) {
        EXPECT_EQ(list->last(), 0);
        EXPECT_EQ(list->at(0), QString());
    }
    for (int kind = 0; kind < kTableKindCount; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(state.table(static_cast<TableKind>(kind)).last(), 0);
        EXPECT_EQ(state.table(static_cast<TableKind>(kind)).at(0), QString());
    }
    EXPECT_EQ(state.examined, 0);
    EXPECT_EQ(state.n_same, 0);
    EXPECT_EQ(state.n_different, 0);
    EXPECT_EQ(state.n_only_left, 0);
    EXPECT_EQ(state.n_only_right, 0);
    EXPECT_FALSE(state.paused);
    EXPECT_FALSE(state.stop_requested);
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(state.pause_notice);
    EXPECT_EQ(state.export_mask, -1);
    // A run that waited in a yield can tell that its state was cleared under it.
    EXPECT_NE(state.generation, generation);

    // A fresh state is already in its reset form.
    const CompareState fresh;
    EXPECT_EQ(fresh.export_mask, -1);
    EXPECT_TRUE(fresh.pause_notice);
    EXPECT_FALSE(fresh.running);
    EXPECT_EQ(fresh.left_files.last(), 0);
}

}  // namespace
}  // namespace quorlin
