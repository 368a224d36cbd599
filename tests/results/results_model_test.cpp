/*
 * Checks a tree model built from the lists and tables that a comparison of two folder trees fills,
 * and the name matching its search uses. The fixture fills a CompareState by hand, so no run, disk
 * or window takes part; a test puts a model over it, calls rebuild() and reads the rows back
 * through the usual Qt index calls. A model is stale until its first rebuild(), and again once the
 * state grows or is cleared for a new run. The model tests share the state made in SetUp, so a
 * path added there changes the rows they expect.
 */
#include "results/results_model.h"
#include "results/name_pattern.h"
#include "support/qt_printers.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

// A state as a run over a small pair of trees leaves it, with a path of every state: the entries
// refer to the lists' paths, as the run's do.
class ResultsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.left_root = QStringLiteral("/l");
        state.right_root = QStringLiteral("/r");
        // Neither list is in name order (\b.txt before \a.txt, s2 before s1), so the sorted rows
        // the tests expect have to come from the model.
        for (const char* path :
             {"\\b.txt", "\\a.txt", "\\docs\\x.txt", "\\docs\\y.txt", "\\docs\\deep\\l.txt",
              "\\same\\s2", "\\same\\s1", "\\gone.txt", "\\docs\\bad.bin"}) {
            state.left_files.append(QString::fromUtf8(path));
        }
        for (const char* path :
             {"\\b.txt", "\\a.txt", "\\docs\\x.txt", "\\docs\\y.txt", "\\docs\\deep\\r.txt",
              "\\same\\s2", "\\same\\s1", "\\ronly\\r2", "\\docs\\bad.bin"}) {
            state.right_files.append(QString::fromUtf8(path));
        }
        // The number after the list counts its paths from 1: 1 is \b.txt with 5 bytes on each
        // side, 5 is \docs\deep\l.txt. A pair gives two sizes, a one-sided file one. The identical
        // files have different sizes, so a row that took another entry's sizes would show.
        add_entry(state.left_files, 1, 5, 5, state.identical);
        add_entry(state.left_files, 2, 3, 3, state.identical);
        add_entry(state.left_files, 3, 4, 4, state.content_diff);
        add_entry(state.left_files, 4, 4, 9, state.size_diff);
        add_entry(state.left_files, 5, 7, state.only_left);
        add_entry(state.left_files, 6, 1, 1, state.identical);
        add_entry(state.left_files, 7, 2, 2, state.identical);
        // Unread paths carry their root, and the flag tells the side: false with /l, true with /r.
        // The rows expected below have no root, so the model must take it off to place them.
        state.unread.push_back(UnreadPath{UnreadPath::Kind::Gone, false, "/l\\gone.txt"});
        state.unread.push_back(UnreadPath{UnreadPath::Kind::Pair, false, "/l\\docs\\bad.bin"});
        add_entry(state.right_files, 5, 8, state.only_right);
        add_entry(state.right_files, 8, 6, state.only_right);
        // \locked is in neither list, so this record alone has to bring its row into the tree.
        state.unread.push_back(UnreadPath{UnreadPath::Kind::Folder, true, "/r\\locked"});
    }

    // The shown tree, a line a row in the order shown, indented by depth: name, mark, sizes.
    QStringList rows(const ResultsModel& model, const QModelIndex& parent = {}, int depth = 0) {
        QStringList lines;
        for (int r = 0; r < model.rowCount(parent); ++r) {
            QStringList cells;
            for (int c = 0; c < ResultsModel::kColumnCount; ++c) {
                cells << model.index(r, c, parent).data().toString();
            }
            lines << QString(depth * 2, u' ') + cells.join(u'|');
            // Children hang off column 0, as Qt tree models have it, so that index is the parent
            // handed down. A row's children follow it at once, two spaces further in.
            lines << rows(model, model.index(r, 0, parent), depth + 1);
        }
        return lines;
    }

    // The model reads this object in place rather than a copy: the test of stale() changes it
    // after the model is made and expects the model to notice.
    CompareState state;
};

TEST_F(ResultsModelTest, TheTreeIsTheUnionOfBothSidesWithEveryPathsStateAndFolderCounts) {
    ResultsModel model(state);
    model.rebuild();
    ResultsModel::Filter all;
    // A fresh filter hides identical paths and has its other toggles on, so this one switch brings
    // every path into the rows.
    all.identical = true;
    model.set_filter(all);
    const QStringList expected = {
        "docs|\u2260  differs|||1 L, 1 R, 1 C, 1 S, 1 !",
        "  deep|\u2260  differs|||1 L, 1 R",
        "    l.txt|L  only left|7||",
        "    r.txt|R  only right||8|",
        "  bad.bin|!  could not be read|||",
        "  x.txt|C  different in content only|4|4|",
        "  y.txt|S  different in size and content|4|9|",
        "locked|!  could not be read|||",
        "ronly|R  only right|||1 R",
        "  r2|R  only right||6|",
        "same|=  identical|||2 =",
        "  s1|=  identical|2|2|",
        "  s2|=  identical|1|1|",
        "a.txt|=  identical|3|3|",
        "b.txt|=  identical|5|5|",
        "gone.txt|!  could not be read|||",
    };
    EXPECT_EQ(rows(model), expected);
    // The counts reach through all depths: a.txt, b.txt, s1 and s2 are identical; gone.txt,
    // bad.bin and the folder locked are unread; r.txt and r2 are only right.
    EXPECT_EQ(model.count_below(ResultsModel::kRoot, PathState::Identical), 4);
    EXPECT_EQ(model.count_below(ResultsModel::kRoot, PathState::Unread), 3);
    EXPECT_EQ(model.count_below(ResultsModel::kRoot, PathState::OnlyRight), 2);
}

TEST_F(ResultsModelTest, TogglesAndTheSearchChooseTheFilesAndKeepTheirFolders) {
    ResultsModel model(state);
    model.rebuild();
    struct Case {
        const char* what;
        bool identical, only_left, only_right, different;
        const char* pattern;
        QStringList names;  // the shown rows' names, in order
    };
    // Unread paths go with the different toggle: bad.bin, locked and gone.txt appear under
    // "differences only" but not under "only the left side's". A folder stays while something
    // below it is shown, so deep goes once l.txt and r.txt do.
    const Case cases[] = {
        {"the start: identical hidden",
         false,
         true,
         true,
         true,
         "",
         {"docs", "deep", "l.txt", "r.txt", "bad.bin", "x.txt", "y.txt", "locked", "ronly", "r2",
          "gone.txt"}},
        {"only the left side's", false, true, false, false, "", {"docs", "deep", "l.txt"}},
        {"differences only",
         false,
         false,
         false,
         true,
         "",
         {"docs", "bad.bin", "x.txt", "y.txt", "locked", "gone.txt"}},
        {"a substring, any case",
         true,
         true,
         true,
         true,
         "TXT",
         {"docs", "deep", "l.txt", "r.txt", "x.txt", "y.txt", "a.txt", "b.txt", "gone.txt"}},
        {"a wildcard matches the whole name",
         true,
         true,
         true,
         true,
         "?.txt",
         {"docs", "deep", "l.txt", "r.txt", "x.txt", "y.txt", "a.txt", "b.txt"}},
        {"a folder's name shows what it holds",
         true,
         true,
         true,
         true,
         "SAM*",
         {"same", "s1", "s2"}},
        {"nothing matches", true, true, true, true, "zzz", {}},
    };
    // One model serves all the cases, so each filter has to replace the one before it completely.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultsModel::Filter filter;
        filter.identical = c.identical;
        filter.only_left = c.only_left;
        filter.only_right = c.only_right;
        filter.different = c.different;
        filter.pattern = NamePattern(QString::fromUtf8(c.pattern));
        model.set_filter(filter);
        QStringList names;
        for (const QString& line : rows(model)) {
            names << line.trimmed().section(u'|', 0, 0);
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(ResultsModelTest, NextAndPreviousWalkTheShownRowsInTheirOrderIntoClosedFolders) {
    ResultsModel model(state);
    model.rebuild();
    QStringList forward;
    // kNone stands for both ends: passed in, it asks for the first shown row, and it comes back
    // after the last one, which ends the loop. There is no view here, so the walk cannot depend on
    // which folders are open.
    for (std::uint32_t n = model.next_shown(ResultsModel::kNone); n != ResultsModel::kNone;
         n = model.next_shown(n)) {
        forward << model.relative_path(n);
    }
    EXPECT_EQ(forward,
              (QStringList{"\\docs", "\\docs\\deep", "\\docs\\deep\\l.txt", "\\docs\\deep\\r.txt",
                           "\\docs\\bad.bin", "\\docs\\x.txt", "\\docs\\y.txt", "\\locked",
                           "\\ronly", "\\ronly\\r2", "\\gone.txt"}));
    QStringList backward;
    for (std::uint32_t n = model.previous_shown(ResultsModel::kNone); n != ResultsModel::kNone;
         n = model.previous_shown(n)) {
        backward.prepend(model.relative_path(n));
    }
    EXPECT_EQ(backward, forward);
}

TEST_F(ResultsModelTest, AHeadingSortsWithinEachFolderAndFoldersStayFirst) {
    ResultsModel model(state);
    model.rebuild();
    model.sort(ResultsModel::kLeftSizeColumn, Qt::DescendingOrder);
    QStringList top;
    for (int r = 0; r < model.rowCount(); ++r) {
        top << model.index(r, 0).data().toString();
    }
    // The folders show no left size, so their names decide, in descending order. They still come
    // before gone.txt, the one top-level file left while identical ones are hidden.
    EXPECT_EQ(top, (QStringList{"ronly", "locked", "docs", "gone.txt"}));
    const QModelIndex docs = model.index(2, 0);
    QStringList names;
    for (int r = 0; r < model.rowCount(docs); ++r) {
        names << model.index(r, 0, docs).data().toString();
    }
    // x.txt and y.txt tie at 4 bytes on the left, so the name decides, and descending order turns
    // that round as well. bad.bin has no size and comes last.
    EXPECT_EQ(names, (QStringList{"deep", "y.txt", "x.txt", "bad.bin"}));
}

TEST_F(ResultsModelTest, TheModelKnowsWhenTheStateHasMoreAndANewRunClearsIt) {
    ResultsModel model(state);
    EXPECT_TRUE(model.stale());
    model.rebuild();
    EXPECT_FALSE(model.stale());
    state.left_files.append(QStringLiteral("\\new"));
    add_entry(state.left_files, state.left_files.last(), 1, state.only_left);
    EXPECT_TRUE(model.stale());
    model.rebuild();
    // a.txt and b.txt are hidden as identical and "new" sorts after gone.txt, so it must be the
    // last row.
    EXPECT_EQ(model.index(model.rowCount() - 1, 0).data().toString(), "new");
    // Emptied tables and a raised generation are what a new run looks like to the model; after the
    // rebuild no row of the old run may remain.
    reset_state(state);
    ++state.generation;
    EXPECT_TRUE(model.stale());
    model.rebuild();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(NamePatternTest, SubstringsAndWildcardsInAnyCase) {
    // Without a wildcard the pattern has to occur in the name in one piece: "rep" is in "Report",
    // "rpt" is not. With * or ? it must cover the whole name, so "*.txt" refuses "a.txt.gz". A ?
    // takes exactly one character, a * may take none, and case is ignored beyond ASCII too.
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"", "x", true},
        {"rep", "Report.TXT", true},
        {"rpt", "Report", false},
        {"*.txt", "a.TXT", true},
        {"*.txt", "a.txt.gz", false},
        {"a?c", "abc", true},
        {"a?c", "abbc", false},
        {"a*b*c", "aXbYbZc", true},
        {"*", "", true},
        {"\u00c9t\u00e9", "\u00e9T\u00c9.md", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamePattern(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.name)),
                  c.matches)
            << c.pattern << " " << c.name;
    }
}

}  // namespace
}  // namespace quorlin
