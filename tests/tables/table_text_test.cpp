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
    QByteArray expected;
};

TEST(TableText, EachFieldFollowedByTabAndEachEntryByCrLf) {
    const Case cases[] = {
        {"empty", ResultTable(), "No entries."},
        {"one-sided", table_of({u"\\b.bin&5"}), "\\b.bin\t5\t\r\n"},
        {"pair", table_of({u"\\docs\\a.txt&120&120", u"\\c&0&9"}),
         "\\docs\\a.txt\t120\t120\t\r\n\\c\t0\t9\t\r\n"},
        // The number of fields is not checked: an "&" in the path gives one more field.
        {"ampersand in the path", table_of({u"\\a&b.txt&12"}), "\\a\tb.txt\t12\t\r\n"},
        {"empty fields kept", table_of({u"&&"}), "\t\t\t\r\n"},
        // A name's control characters are shown as their pictures: one line, its own fields.
        {"control characters", table_of({u"\\a\tb\r\n\x01\x7f&3"}),
         "\\a\xe2\x90\x89"
         "b\xe2\x90\x8d\xe2\x90\x8a\xe2\x90\x81\xe2\x90\xa1\t3\t\r\n"},
        {"control characters beside wide ones", table_of({u"\\\u00e9\n&1&2"}),
         "\\\xc3\xa9\xe2\x90\x8a\t1\t2\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table_text(c.table), c.expected);
    }
}

TEST(TableText, AppendsAfterWhatIsThereAndLeavesTheTableAlone) {
    const ResultTable table = table_of({u"\\x&1", u"\\y\u00e9&2"});
    ExportText out;
    out.append(u"head&\r\n");
    append_table_text(out, table);
    EXPECT_EQ(out.take(), QByteArray("head&\r\n\\x\t1\t\r\n\\y\xc3\xa9\t2\t\r\n"));
    EXPECT_EQ(table.at(1), QStringLiteral("\\x&1"));
    EXPECT_EQ(table.at(2), QString::fromUtf16(u"\\y\u00e9&2"));
}

TEST(TableText, LongTextOfWideCharactersArrivesWhole) {
    ResultTable table;
    QByteArray expected;
    for (int i = 0; i < 2000; ++i) {
        table.append(QString::fromUtf16(u"\\\u65e5\u672c&") + QString::number(i));
        expected += "\\\xe6\x97\xa5\xe6\x9c\xac\t" + QByteArray::number(i) + "\t\r\n";
    }
    // In pieces of a small chunk, as the export hands them to its file.
    QByteArray received;
    ExportText out(
        [&received](const char* data, qsizetype size) {
            received.append(data, size);
            return true;
        },
        64);
    append_table_text(out, table);
    EXPECT_TRUE(out.finish());
    EXPECT_EQ(received, expected);
    EXPECT_EQ(table_text(table), expected);
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

TEST(ExportText, SinkThatFailsStopsTheText) {
    int calls = 0;
    ExportText out(
        [&calls](const char*, qsizetype) {
            ++calls;
            return false;
        },
        16);
    for (int i = 0; i < 10; ++i) {
        out.append(u"0123456789abcdef");
    }
    EXPECT_FALSE(out.finish());
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quorlin
