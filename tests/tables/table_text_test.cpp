#include "tables/table_text.h"

#include "engine/compare_state.h"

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
    TableKind kind;
    ResultTable table;
    QByteArray expected;
};

TEST(TableText, EachFieldFollowedByTabAndEachEntryByCrLf) {
    const Case cases[] = {
        {"empty", TableKind::Identical, ResultTable(), "No entries."},
        {"one-sided", TableKind::OnlyRight, table_of({u"\\b.bin&5"}), "\\b.bin\t5\t\r\n"},
        {"pair", TableKind::Identical, table_of({u"\\docs\\a.txt&120&120", u"\\c&0&9"}),
         "\\docs\\a.txt\t120\t120\t\r\n\\c\t0\t9\t\r\n"},
        // A size never holds an "&": the sizes are taken from the right end, and every "&" of the
        // path stays in the path.
        {"ampersand in a one-sided path", TableKind::OnlyLeft, table_of({u"\\a&b.txt&12"}),
         "\\a&b.txt\t12\t\r\n"},
        {"ampersand in a pair path", TableKind::ContentOnly,
         table_of({u"\\Tom & Jerry.txt&3&4", u"\\p&q&r.txt&1&2"}),
         "\\Tom & Jerry.txt\t3\t4\t\r\n\\p&q&r.txt\t1\t2\t\r\n"},
        // The number of fields is not checked: an entry short of its sizes has what it has.
        {"short of a size", TableKind::SizeAndContent, table_of({u"\\short&1", u"\\none"}),
         "\\short\t1\t\r\n\\none\t\r\n"},
        {"empty fields kept", TableKind::Identical, table_of({u"&&"}), "\t\t\t\r\n"},
        {"empty fields of one side", TableKind::OnlyLeft, table_of({u"&&"}), "&\t\t\r\n"},
        // A name's control characters are shown as their pictures: one line, its own fields.
        {"control characters", TableKind::OnlyLeft, table_of({u"\\a\tb\r\n\x01\x7f&3"}),
         "\\a\xe2\x90\x89"
         "b\xe2\x90\x8d\xe2\x90\x8a\xe2\x90\x81\xe2\x90\xa1\t3\t\r\n"},
        {"control characters beside wide ones", TableKind::Identical, table_of({u"\\\u00e9\n&1&2"}),
         "\\\xc3\xa9\xe2\x90\x8a\t1\t2\t\r\n"},
        // A byte that is no UTF-8 is marked; the valid name it might pass for stays as it is.
        {"a byte that is no UTF-8", TableKind::Identical,
         table_of({u"\\bad\xdcffx&1&1", u"\\bad\ufffdx&2&2", u"\\&\xdce9&3&3"}),
         "\\bad\xe2\x90\xa6"
         "FFx\t1\t1\t\r\n\\bad\xef\xbf\xbdx\t2\t2\t\r\n\\&\xe2\x90\xa6"
         "E9\t3\t3\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table_text(c.table, c.kind), c.expected);
    }
}

TEST(TableText, AppendsAfterWhatIsThereAndLeavesTheTableAlone) {
    const ResultTable table = table_of({u"\\x&1", u"\\y\u00e9&2"});
    ExportText out;
    out.append(u"head&\r\n");
    append_table_text(out, table, TableKind::OnlyLeft);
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
    append_table_text(out, table, TableKind::OnlyRight);
    EXPECT_TRUE(out.finish());
    EXPECT_EQ(received, expected);
    EXPECT_EQ(table_text(table, TableKind::OnlyRight), expected);
}

// An entry of a path is composed from its pieces and sizes, an entry of text as a whole: both
// give the same bytes for the same entry, whatever its characters.
TEST(TableText, EntryOfAPathGivesTheBytesOfItsText) {
    const char16_t* const paths[] = {
        u"\\plain\\name.txt",     u"\\a&b\\c&d",         u"\\caf\u00e9\\\u65e5\u672c",
        u"\\d\\emoji \U0001F600", u"\\lone\\end\xd800",  u"\\x\xdc80y\\z\xdbff",
        u"\\ctl\\a\tb\r\n\x7f",   u"\\wide\u00e9\\\x01", u"name-without-folder",
        u"\\bad\xdcffx&",         u"\\mark\u2426&",      u"&",
    };
    for (const char16_t* path : paths) {
        const QString text = QString::fromUtf16(path);
        SCOPED_TRACE(text.toStdString());
        PathList list;
        list.append(text);
        ResultTable one_of_path;
        add_entry(list, 1, 12, one_of_path);
        ResultTable one_of_text;
        add_entry(text + QStringLiteral("&12"), one_of_text);
        EXPECT_EQ(table_text(one_of_path, TableKind::OnlyLeft),
                  table_text(one_of_text, TableKind::OnlyLeft));
        ResultTable pair_of_path;
        add_entry(list, 1, -1, 9'000'000'000, pair_of_path);
        ResultTable pair_of_text;
        add_entry(text + QStringLiteral("&-1&9000000000"), pair_of_text);
        EXPECT_EQ(table_text(pair_of_path, TableKind::SizeAndContent),
                  table_text(pair_of_text, TableKind::SizeAndContent));
    }
}

// A table long enough to be composed in many pieces, whose entries of every kind (kept text and
// paths of the store, ASCII, wide characters, control characters, "&" in the path) fall on the
// first and the last entry of pieces: the text is the same, line for line, in table order.
TEST(TableText, LongTableOfMixedEntriesKeepsItsOrderAcrossPieces) {
    PathList paths;
    ResultTable table;
    QByteArray expected;
    const QByteArray wide = "caf\xc3\xa9";
    for (int i = 1; i <= 3 * 4096 + 1; ++i) {
        const QByteArray number = QByteArray::number(i);
        const QByteArray first = QByteArray::number(i * 7);
        const QByteArray second = QByteArray::number(qint64{i} * 1'000'000'007);
        switch (i % 5) {
            case 0:
                add_entry(QString::fromLatin1("\\kept&\\f" + number + "&" + first + "&" + second),
                          table);
                expected += "\\kept&\\f" + number + "\t" + first + "\t" + second + "\t\r\n";
                break;
            case 1:
                paths.append(QString::fromLatin1("\\a&b\\n" + number + ".txt"));
                add_entry(paths, paths.last(), i * 7, table);
                expected += "\\a&b\\n" + number + ".txt\t" + first + "\t\r\n";
                break;
            case 2:
                paths.append(QString::fromUtf8("\\" + wide + "\\" + wide + number));
                add_entry(paths, paths.last(), i * 7, qint64{i} * 1'000'000'007, table);
                expected +=
                    "\\" + wide + "\\" + wide + number + "\t" + first + "\t" + second + "\t\r\n";
                break;
            case 3:
                paths.append(QString::fromLatin1("\\tab\tin\\x" + number));
                add_entry(paths, paths.last(), i * 7, table);
                expected += "\\tab\xe2\x90\x89in\\x" + number + "\t" + first + "\t\r\n";
                break;
            default:
                add_entry(QString::fromUtf8("\\" + wide + number + "&" + first), table);
                expected += "\\" + wide + number + "\t" + first + "\t\r\n";
                break;
        }
    }
    EXPECT_EQ(table_text(table, TableKind::Identical), expected);

    // Handed on to a sink, in chunks both smaller and larger than a piece.
    for (const qsizetype chunk : {qsizetype{1000}, qsizetype{1} << 22}) {
        SCOPED_TRACE(chunk);
        QByteArray received;
        ExportText out(
            [&received](const char* data, qsizetype size) {
                received.append(data, size);
                return true;
            },
            chunk);
        out.append(u"head\r\n");
        append_table_text(out, table, TableKind::Identical);
        out.append(u"tail");
        EXPECT_TRUE(out.finish());
        EXPECT_EQ(received, "head\r\n" + expected + "tail");
    }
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
