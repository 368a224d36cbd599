#include "engine/compare_state.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <set>
#include <vector>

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

TEST(SlotList, PathsComeBackAsAppendedWhateverTheirFolders) {
    const QStringList paths = {
        QStringLiteral("\\a\\x"),
        QStringLiteral("\\a\\y"),
        QStringLiteral("\\b\\x"),
        QStringLiteral("\\a\\z"),
        QStringLiteral("no folder"),
        QStringLiteral("\\"),
        QStringLiteral("\\a\\b\\"),
        QString(),
        QStringLiteral("\\\u00e9\\\U0001F600"),
        QStringLiteral("\\a\\x"),
    };
    PathList list;
    for (const QString& path : paths) {
        list.append(path);
    }
    ASSERT_EQ(list.last(), paths.size());
    for (qsizetype i = 1; i <= list.last(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.at(i), paths.at(i - 1));
        const PathStore::Pieces pieces = list.pieces(i);
        EXPECT_EQ(pieces.folder.toString() + pieces.name.toString(), paths.at(i - 1));
        EXPECT_FALSE(pieces.name.contains(u'\\'));
    }
    EXPECT_EQ(list.pieces(1).folder, u"\\a\\");
    EXPECT_EQ(list.pieces(1).name, u"x");

    // A copy is a list of its own.
    PathList copy = list;
    copy.append(QStringLiteral("\\more"));
    EXPECT_EQ(list.last(), paths.size());
    EXPECT_EQ(copy.last(), paths.size() + 1);
    EXPECT_EQ(copy.at(3), QStringLiteral("\\b\\x"));
}

// A folder's files as a scan hands them over (its names in one string) read, hash and share
// their folder exactly as the same paths appended one by one.
TEST(SlotList, FolderListingsReadAsTheirPathsAppendedOneByOne) {
    struct Listing {
        QString folder;
        QStringList names;
    };
    const Listing listings[] = {
        {QStringLiteral("\\a\\"), {"x", "y", QString()}},
        {QStringLiteral("\\b\\"), {}},  // a folder without files adds nothing
        {QString(), {"top", "\u00e9\U0001F600"}},
        {QStringLiteral("\\a\\"), {"z"}},  // a folder again, after others
    };
    PathList by_folder;
    PathList one_by_one;
    for (const Listing& listing : listings) {
        QString names;
        std::vector<std::uint32_t> ends;
        for (const QString& name : listing.names) {
            names += name;
            ends.push_back(static_cast<std::uint32_t>(names.size()));
            one_by_one.append(listing.folder + name);
        }
        by_folder.append_names(listing.folder, names, ends);
        if (!names.isEmpty()) {
            names[0] = u'!';  // the list holds its own text
        }
    }
    PathList empty;
    empty.append_names(QStringLiteral("\\b\\"), QString(), {});
    EXPECT_FALSE(empty.store()) << "an empty list has no store";

    ASSERT_EQ(by_folder.last(), 6);
    ASSERT_EQ(by_folder.last(), one_by_one.last());
    for (qsizetype i = 1; i <= by_folder.last(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(by_folder.at(i), one_by_one.at(i));
        EXPECT_EQ(by_folder.pieces(i).folder, one_by_one.pieces(i).folder);
        EXPECT_EQ(by_folder.store()->hash(i), one_by_one.store()->hash(i));
    }
    EXPECT_EQ(by_folder.at(6), QStringLiteral("\\a\\z"));
    EXPECT_EQ(by_folder.store()->folder_number(1), by_folder.store()->folder_number(6));
    EXPECT_NE(by_folder.store()->folder_number(1), by_folder.store()->folder_number(4));
}

// Thousands of folders, each coming back after many others: two slots share a folder number
// exactly when their folders are the same text, however the store grew meanwhile.
TEST(SlotList, SlotsShareAFolderNumberExactlyWhenTheirFoldersAreTheSame) {
    PathList list;
    std::vector<int> folder_of_slot{-1};
    for (int round = 0; round < 2; ++round) {
        for (int f = 0; f < 3000; ++f) {
            const int folder = round == 0 ? f : (f * 7) % 3000;  // another order the second time
            list.append(QStringLiteral("\\d%1\\e\\n%2").arg(folder).arg(round));
            folder_of_slot.push_back(folder);
        }
    }
    const PathStore& store = *list.store();
    std::vector<std::uint32_t> number_of_folder(3000, 0);
    for (qsizetype i = 1; i <= 3000; ++i) {
        number_of_folder[static_cast<std::size_t>(folder_of_slot[i])] = store.folder_number(i);
    }
    std::set<std::uint32_t> numbers(number_of_folder.begin(), number_of_folder.end());
    EXPECT_EQ(numbers.size(), 3000u) << "each folder has a number of its own";
    for (qsizetype i = 1; i <= list.last(); ++i) {
        ASSERT_EQ(store.folder_number(i),
                  number_of_folder[static_cast<std::size_t>(folder_of_slot[i])])
            << list.at(i).toStdString();
        ASSERT_EQ(list.at(i),
                  QStringLiteral("\\d%1\\e\\n%2").arg(folder_of_slot[i]).arg(i <= 3000 ? 0 : 1));
    }
}

TEST(SlotList, TableEntriesOfPathsReadAsTheirTextAndOutliveTheList) {
    PathList left;
    left.append(QStringLiteral("\\docs\\a.txt"));
    left.append(QStringLiteral("\\R&D\\x"));
    PathList right;
    right.append(QStringLiteral("\\b.bin"));

    ResultTable table;
    add_entry(left, 1, 120, 120, table);
    add_entry(QStringLiteral("typed&1"), table);
    add_entry(right, 1, 5, table);
    add_entry(left, 2, qint64(5) << 30, 0, table);
    add_entry(left, 0, 3, table);

    const QStringList expected = {QStringLiteral("\\docs\\a.txt&120&120"),
                                  QStringLiteral("typed&1"), QStringLiteral("\\b.bin&5"),
                                  QStringLiteral("\\R&D\\x&5368709120&0"), QStringLiteral("&3")};
    ASSERT_EQ(table.last(), expected.size());
    EXPECT_EQ(table.at(0), QString());
    EXPECT_EQ(table.at(1), table_entry(QStringLiteral("\\docs\\a.txt"), 120, 120));
    QStringList seen;
    for (const QString& entry : table) {
        seen << entry;
    }
    EXPECT_EQ(seen, expected);
    QString appended = QStringLiteral(">");
    table.append_to(4, appended);
    EXPECT_EQ(appended, u'>' + expected.at(3));

    // The lists may grow or go; the entries stay as they were.
    left.append(QStringLiteral("\\later"));
    left = PathList();
    right = PathList();
    const ResultTable copy = table;
    for (qsizetype i = 1; i <= table.last(); ++i) {
        EXPECT_EQ(table.at(i), expected.at(i - 1));
        EXPECT_EQ(copy.at(i), expected.at(i - 1));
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
