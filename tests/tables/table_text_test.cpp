#include "tables/table_text.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

ResultTable table_of(std::initializer_list<const char16_t*> entries) {
    ResultTable table;
    for (const char16_t* entry : entries) {
        table.append(QString::fromUtf16(entry));
    }
    return table;
}

struct Case {
    const char* name;
    ResultTable table;
    QString expected;
};

TEST(TableText, EachFieldFollowedByTabAndEachEntryByCrLf) {
    const Case cases[] = {
        {"empty", ResultTable(), QStringLiteral("No entries.")},
        {"one-sided", table_of({u"\\b.bin&5"}), QStringLiteral("\\b.bin\t5\t\r\n")},
        {"pair", table_of({u"\\docs\\a.txt&120&120", u"\\c&0&9"}),
         QStringLiteral("\\docs\\a.txt\t120\t120\t\r\n\\c\t0\t9\t\r\n")},
        // The number of fields is not checked: an "&" in the path gives one more field.
        {"ampersand in the path", table_of({u"\\a&b.txt&12"}),
         QStringLiteral("\\a\tb.txt\t12\t\r\n")},
        {"empty fields kept", table_of({u"&&"}), QStringLiteral("\t\t\t\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table_text(c.table), c.expected);
        EXPECT_EQ(table_text_length(c.table), c.expected.size());
    }
}

TEST(TableText, AppendsAfterWhatIsThereAndLeavesTheTableAlone) {
    const ResultTable table = table_of({u"\\x&1", u"\\y&2"});
    QString out = QStringLiteral("head&\r\n");
    append_table_text(out, table);
    EXPECT_EQ(out, QStringLiteral("head&\r\n\\x\t1\t\r\n\\y\t2\t\r\n"));
    EXPECT_EQ(table.at(1), QStringLiteral("\\x&1"));
    EXPECT_EQ(table.at(2), QStringLiteral("\\y&2"));
}

}  // namespace
}  // namespace quorlin
