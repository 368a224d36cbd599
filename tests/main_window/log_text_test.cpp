/*
 * Checks LogText, which keeps a text as lines that each remember their own break (CR LF, CR or
 * LF), while it is appended to, edited and emptied. Most tests change a text, compare it with a
 * result written out by hand and pass it to expect_consistent(), which derives lines, offsets and
 * positions again from the whole text. A position is {line, column}, and an offset counts a break
 * as one character whatever its length. Later tests append lines that refer by number to a shared
 * LineSource and require them to act just like the same lines held as strings.
 */
#include "main_window/log_text.h"

#include <QStringList>

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace quorlin {

using Position = LogText::Position;

// Positions in GoogleTest's messages as {line, column}.
static void PrintTo(const Position& position, std::ostream* os) {
    *os << "{" << position.line << ", " << position.column << "}";
}

namespace {

// Checks what the text says of itself against its whole text: the lines with their breaks and the
// pieces written out give text(), and every offset into text(u"\n") and its position find each
// other, counted here character by character.
void expect_consistent(const LogText& text) {
    // The loop can take in the last line as well, because break_after() gives an empty view there.
    QString rebuilt;
    for (qsizetype i = 0; i < text.line_count(); ++i) {
        rebuilt += text.line(i);
        rebuilt += text.break_after(i);
    }
    EXPECT_EQ(rebuilt, text.text());
    QString written;
    text.write_text([&written](QStringView piece) { written += piece; });
    EXPECT_EQ(written, text.text());

    // With "\n" for every break, a break takes one character, so an index into this string is the
    // same number as an offset into the log.
    const QString plain = text.text(u"\n");
    ASSERT_EQ(text.character_count(), plain.size());
    Position counted;
    // The end itself is an offset too, so the loop runs one past the last character. For "a\nb" it
    // expects {0, 0}, {0, 1}, {1, 0} and {1, 1} for offsets 0 to 3.
    for (qsizetype offset = 0; offset <= plain.size(); ++offset) {
        // Asserted and not just expected, because one wrong offset would otherwise repeat its
        // message for the rest of a long text.
        ASSERT_EQ(text.position_of(offset), counted) << "offset " << offset;
        ASSERT_EQ(text.offset_of(counted), offset);
        if (offset < plain.size()) {
            counted = plain[offset] == u'\n' ? Position{counted.line + 1, 0}
                                             : Position{counted.line, counted.column + 1};
        }
    }
    EXPECT_EQ(counted, text.end());
    // Offsets outside the text are drawn to its nearer end: seven past the size gives end(), and
    // -3 gives {0, 0}.
    EXPECT_EQ(text.position_of(plain.size() + 7), text.end());
    EXPECT_EQ(text.position_of(-3), Position{});
}

QStringList lines_of(const LogText& text) {
    QStringList lines;
    for (qsizetype i = 0; i < text.line_count(); ++i) {
        lines.append(text.line(i));
    }
    return lines;
}

QStringList breaks_of(const LogText& text) {
    QStringList breaks;
    // Stops before the last line, which has no break, so this list is one shorter than that of
    // lines_of().
    for (qsizetype i = 0; i + 1 < text.line_count(); ++i) {
        breaks.append(text.break_after(i).toString());
    }
    return breaks;
}

LogText text_of(const QString& start) {
    LogText text;
    text.append(start);
    return text;
}

TEST(LogText, AppendedTextKeepsEveryLineBreakAsItCame) {
    struct Case {
        const char* what;
        std::vector<QString> pieces;  // appended one after the other
        QStringList lines;
        QStringList breaks;  // after each line but the last
    };
    // A text has one line more than it has breaks. "a\rb\nc\r\n" has three breaks and so four
    // lines, the last one empty, and a text with nothing in it has one empty line.
    const Case cases[] = {
        {"nothing", {}, {""}, {}},
        {"CR LF", {"one\r\ntwo"}, {"one", "two"}, {"\r\n"}},
        {"a lone CR, a lone LF and CR LF at the end",
         {"a\rb\nc\r\n"},
         {"a", "b", "c", ""},
         {"\r", "\n", "\r\n"}},
        {"LF LF is two empty lines' breaks", {"\n\n"}, {"", "", ""}, {"\n", "\n"}},
        {"LF CR is two breaks, not one", {"a\n\rb"}, {"a", "", "b"}, {"\n", "\r"}},
        {"U+2028 and U+2029 are characters", {"x\u2028y\u2029"}, {"x\u2028y\u2029"}, {}},
        {"pieces join the line they end in",
         {"par", "tial", "\r\nnext"},
         {"partial", "next"},
         {"\r\n"}},
        {"a CR at the end of one piece and an LF at the start of the next are two breaks",
         {"a\r", "\nb"},
         {"a", "", "b"},
         {"\r", "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogText text;
        QString whole;
        for (const QString& piece : c.pieces) {
            text.append(piece);
            whole += piece;
        }
        EXPECT_EQ(lines_of(text), c.lines);
        EXPECT_EQ(breaks_of(text), c.breaks);
        // Equal text alone would not be enough: "a\r" followed by "\nb" has the same characters as
        // "a\r\nb" but three lines instead of two, which only the checks of lines and breaks can
        // tell.
        EXPECT_EQ(text.text(), whole);
        EXPECT_EQ(text.text(u"|"), c.lines.join(u'|'));
        expect_consistent(text);
    }
}

TEST(LogText, AppendLineEndsTheLineInCrLf) {
    LogText text;
    const QString first = QStringLiteral("first");
    text.append_line(first);
    text.append_line(QStringLiteral("second"));
    EXPECT_EQ(text.text(), QStringLiteral("first\r\nsecond\r\n"));
    EXPECT_EQ(lines_of(text), QStringList({"first", "second", ""}));
    // A line of its own is kept as it was handed in, not copied.
    EXPECT_EQ(text.line(0).constData(), first.constData());
    expect_consistent(text);

    // A line that holds breaks of its own, and one that ends a line begun by append().
    text.append_line(QStringLiteral("a\nb"));
    // append() leaves its line open, so the append_line() after it completes "partial" and then
    // ends it. The LF inside "a\nb" stays an LF; only the end of what was handed in gets CR LF.
    text.append(u"par");
    text.append_line(QStringLiteral("tial"));
    EXPECT_EQ(text.text(), QStringLiteral("first\r\nsecond\r\na\nb\r\npartial\r\n"));
    EXPECT_EQ(breaks_of(text), QStringList({"\r\n", "\r\n", "\n", "\r\n", "\r\n"}));
    expect_consistent(text);
}

TEST(LogText, OffsetsCountOneCharacterForEveryLineBreak) {
    const LogText text = text_of(QStringLiteral("ab\r\ncd\ref\n\ng"));
    struct Case {
        Position position;
        qsizetype offset;
    };
    // The lines are "ab", "cd", "ef", "" and "g". Position {2, 0} is offset 2 + 1 + 2 + 1 = 6,
    // though the CR LF before it makes it the seventh character of the text as stored.
    const Case cases[] = {
        {{0, 0}, 0}, {{0, 2}, 2}, {{1, 0}, 3},  {{1, 2}, 5},  {{2, 0}, 6},
        {{2, 2}, 8}, {{3, 0}, 9}, {{4, 0}, 10}, {{4, 1}, 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text.offset_of(c.position), c.offset) << c.offset;
        EXPECT_EQ(text.position_of(c.offset), c.position) << c.offset;
    }
    EXPECT_EQ(text.character_count(), 11);
    EXPECT_EQ(text.end(), (Position{4, 1}));
    expect_consistent(text);
}

TEST(LogText, PositionsAreKeptWithinTheText) {
    const LogText text = text_of(QStringLiteral("abc\r\nde"));
    struct Case {
        Position given;
        Position clamped;
    };
    // The line is brought into range first and the column is then measured against that line: {7,
    // 1} becomes {1, 1}, keeping its column, and {7, 9} becomes {1, 2}, the end of "de". A column
    // stops before the break, so {0, 9} is {0, 3}.
    const Case cases[] = {
        {{0, 2}, {0, 2}}, {{0, 9}, {0, 3}}, {{1, -4}, {1, 0}},
        {{7, 1}, {1, 1}}, {{7, 9}, {1, 2}}, {{-2, 2}, {0, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text.clamped(c.given), c.clamped);
    }
}

TEST(LogText, InsertedTextLeavesEachLineEndWithItsLine) {
    struct Case {
        const char* what;
        QString start;
        Position at;
        QString inserted;
        QString expected;
        Position after;
    };
    // An insertion splits its line in two, and the old break goes with the second half. In
    // "a\rb\nc", putting "X\r\nY" after the "a" ends "aX" in the new CR LF and "Y" in the old CR.
    const Case cases[] = {
        {"within a line", "abc\r\nd", {0, 1}, "XY", "aXYbc\r\nd", {0, 3}},
        {"lines in the middle: the line's own break ends the last line put in",
         "a\rb\nc",
         {0, 1},
         "X\r\nY",
         "aX\r\nY\rb\nc",
         {1, 1}},
        {"a lone break splits the last line", "ab", {0, 1}, "\r", "a\rb", {1, 0}},
        {"lines at the very end", "one\r\n", {1, 0}, "a\nb", "one\r\na\nb", {2, 1}},
        {"CR LF at the start of a line", "x\ry", {1, 0}, "\r\n", "x\r\r\ny", {2, 0}},
        {"nothing", "ab\ncd", {1, 1}, "", "ab\ncd", {1, 1}},
        {"a position past the end is the end", "ab", {5, 9}, "!", "ab!", {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogText text = text_of(c.start);
        // The returned position is the one just behind the inserted text, in the changed text,
        // even when the given position had to be clamped.
        EXPECT_EQ(text.insert(c.at, c.inserted), c.after);
        EXPECT_EQ(text.text(), c.expected);
        expect_consistent(text);
    }
}

TEST(LogText, RemovedTextJoinsLinesUnderTheLastOnesBreak) {
    struct Case {
        const char* what;
        QString start;
        Position from;
        Position to;
        QString expected;
    };
    // What is left of the first and last lines becomes one line with the last line's break.
    // Removing {0, 1} to {3, 1} from "aX", "", "Y", "b" and "c" keeps "a", takes the LF after "b"
    // and gives "a\nc". If the stretch reaches the last line, no break is left.
    const Case cases[] = {
        {"within a line", "abcd\r\nx", {0, 1}, {0, 3}, "ad\r\nx"},
        {"across lines in the middle", "aX\r\n\r\nY\rb\nc", {0, 1}, {3, 1}, "a\nc"},
        {"a line break alone", "ab\ncd\r\ne", {0, 2}, {1, 0}, "abcd\r\ne"},
        {"to the very end", "a\rb\nc", {0, 1}, {2, 1}, "a"},
        {"the whole text", "a\rb\r\n", {0, 0}, {2, 0}, ""},
        {"an empty stretch", "ab\ncd", {0, 1}, {0, 1}, "ab\ncd"},
        {"a stretch that ends before it starts", "ab\ncd", {1, 1}, {0, 1}, "ab\ncd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogText text = text_of(c.start);
        // A stretch whose end lies before its start removes nothing; the two positions are not
        // swapped.
        text.remove(c.from, c.to);
        EXPECT_EQ(text.text(), c.expected);
        expect_consistent(text);
    }
}

TEST(LogText, OffsetsStayRightThroughEveryKindOfChangeToALongText) {
    // Offsets are kept, not counted, and kept differently for a change at the end and one in the
    // middle: each kind of change is checked against the text itself, over more lines than a
    // power of two, with every kind of break.
    LogText text;
    const QStringView breaks[] = {u"\r\n", u"\r", u"\n"};
    for (int i = 0; i < 333; ++i) {
        text.append(QStringLiteral("line %1").arg(i));
        // The breaks take turns, 111 of each kind, and since the last line is ended too, the text
        // has an empty line after its 333 written ones.
        text.append(breaks[i % 3]);
    }
    expect_consistent(text);
    // The changes run in this order on the same text, each on the result of the one before, so
    // bookkeeping left wrong by an early change can still show up in a later check. Reordering
    // them changes what is tested.
    const struct {
        const char* what;
        void (*change)(LogText&);
    } changes[] = {
        {"typed in the middle",
         [](LogText& t) {
             t.insert({150, 2}, u"typed");
         }},
        {"lines put in the middle",
         [](LogText& t) {
             // Column 7 is right behind the "typed" that the change before put in at column 2.
             t.insert({150, 7}, u"two\nnew\r\nlines\r");
         }},
        {"lines removed in the middle",
         [](LogText& t) {
             t.remove({10, 1}, {20, 3});
         }},
        {"lines removed at the end",
         [](LogText& t) {
             // Counted from the end at the time of the call, since the earlier changes have added
             // and removed lines.
             t.remove({t.line_count() - 3, 1}, t.end());
         }},
        {"lines put at the end", [](LogText& t) { t.insert(t.end(), u"a\nb\rc"); }},
        {"lines appended", [](LogText& t) { t.append_line(QStringLiteral("last")); }},
        {"emptied and appended to",
         [](LogText& t) {
             t.clear();
             t.append(u"x\ny");
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const QString before = text.text();
        c.change(text);
        // A change that did nothing would pass the consistency check without testing anything.
        ASSERT_NE(text.text(), before);
        expect_consistent(text);
    }
    EXPECT_EQ(text.text(), QStringLiteral("x\ny"));
}

TEST(LogText, GivesItsTextWholeInPiecesAndBetweenPositions) {
    LogText text = text_of(QStringLiteral("ab\r\ncd\ref"));
    std::vector<QString> pieces;
    text.write_text([&pieces](QStringView piece) { pieces.push_back(piece.toString()); });
    // A line and its break arrive as separate pieces, and no empty piece follows "ef" for the
    // break it lacks.
    EXPECT_EQ(pieces, (std::vector<QString>{"ab", "\r\n", "cd", "\r", "ef"}));
    EXPECT_EQ(text.text(u"|"), QStringLiteral("ab|cd|ef"));
    // Breaks inside a stretch come out as LF whatever they are in the text: here a CR LF and a CR.
    EXPECT_EQ(text.text_between({0, 1}, {2, 1}), QStringLiteral("b\ncd\ne"));
    EXPECT_EQ(text.text_between({1, 0}, {1, 2}), QStringLiteral("cd"));
    EXPECT_EQ(text.text_between({1, 1}, {1, 1}), QString());
    EXPECT_EQ(text.text_between({2, 1}, {0, 1}), QString());
    EXPECT_EQ(text.break_after(2), QStringView());

    text.clear();
    EXPECT_EQ(text.line_count(), 1);
    EXPECT_EQ(text.text(), QString());
    EXPECT_EQ(text.character_count(), 0);
    EXPECT_EQ(text.end(), Position{});
    expect_consistent(text);
}

// Lines given as two pieces each, held here: the log refers to them by number.
class PiecesSource : public LineSource {
public:
    // A line's number is its index here and pieces() does not check it, so the vector must be
    // filled before the log reads a line from it.
    std::vector<std::pair<QString, QString>> lines;
    Pieces pieces(std::uint32_t number) const override {
        const auto& line = lines[number];
        return Pieces{line.first, line.second};
    }
};

TEST(LogText, LinesOfASourceReadAndChangeAsTheirTextWould) {
    auto source = std::make_shared<PiecesSource>();
    // The entries include one without a first piece and one with neither, whose line in the log is
    // its tail alone.
    source->lines = {{"dir\\", "one.txt"}, {"", "two"}, {"a\\b\\", "three"}, {"", ""}};
    const std::shared_ptr<const LineSource> shared = source;
    const QString same = QStringLiteral(" has the same size.");
    const QString gone = QStringLiteral(" doesn't exist under /r.");

    // The same lines twice: kept by number, and as strings of their own.
    const auto fill = [&](LogText& kept, LogText& plain) {
        kept.append_line(QStringLiteral("Starting collecting files..."));
        plain.append_line(QStringLiteral("Starting collecting files..."));
        const struct {
            std::uint32_t number;
            const QString* tail;
        } lines[] = {{0, &same}, {1, &gone}, {2, &same}, {3, &gone}, {0, &gone}};
        for (const auto& line : lines) {
            kept.append_line(shared, line.number, *line.tail);
            const auto& pieces = source->lines[line.number];
            plain.append_line(pieces.first + pieces.second + *line.tail);
        }
        kept.append_line(QStringLiteral("Done."));
        plain.append_line(QStringLiteral("Done."));
    };
    const auto expect_alike = [](const LogText& kept, const LogText& plain) {
        EXPECT_EQ(lines_of(kept), lines_of(plain));
        EXPECT_EQ(breaks_of(kept), breaks_of(plain));
        EXPECT_EQ(kept.text(), plain.text());
        EXPECT_EQ(kept.text(u"|"), plain.text(u"|"));
        EXPECT_EQ(kept.end(), plain.end());
        for (qsizetype i = 0; i < kept.line_count(); ++i) {
            // line_size() has to add up the pieces and the tail to the length that the plain line
            // has as a string.
            EXPECT_EQ(kept.line_size(i), plain.line(i).size()) << "line " << i;
        }
        const Position from{1, 2};
        EXPECT_EQ(kept.text_between(from, kept.end()), plain.text_between(from, plain.end()));
        expect_consistent(kept);
    };

    // Each change is one function run on both texts, so they can differ only in how their lines
    // are kept. The columns are chosen to fall in different parts of a source line.
    const struct {
        const char* what;
        void (*change)(LogText&);
    } changes[] = {
        {"none", [](LogText&) {}},
        {"typed into a line of the source",
         [](LogText& t) {
             // Column 4 is the seam between the pieces "dir\" and "one.txt".
             t.insert({1, 4}, u"typed");
         }},
        {"lines put into a line of the source",
         [](LogText& t) {
             // Column 2 lies within the first piece, "a\b\".
             t.insert({3, 2}, u"new\r\nlines\rhere");
         }},
        {"typed at the end of a line of the source",
         [](LogText& t) {
             t.insert({2, t.line_size(2)}, u"!");
         }},
        {"taken out of a line of the source",
         [](LogText& t) {
             // Takes "ir\one.t" out of "dir\one.txt", across both pieces, and leaves "dxt" before
             // the tail.
             t.remove({1, 1}, {1, 9});
         }},
        {"a line of the source joined to the next",
         [](LogText& t) {
             // Joins "dir" from one source line to "doesn't exist under /r." from the next, so the
             // new line matches no entry of the source.
             t.remove({1, 3}, {2, 4});
         }},
        {"a plain line joined to a line of the source",
         [](LogText& t) {
             t.remove({0, 5}, {3, 1});
         }},
        {"lines of the source taken out to the end",
         [](LogText& t) {
             t.remove({2, 0}, t.end());
         }},
        {"appended to after them",
         [](LogText& t) {
             t.append(u"par");
             t.append(u"tial\r\nmore");
         }},
        {"emptied", [](LogText& t) { t.clear(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        LogText kept;
        LogText plain;
        fill(kept, plain);
        c.change(kept);
        c.change(plain);
        expect_alike(kept, plain);
        // Further changes after the first, over lines that changed and lines that did not.
        kept.insert({4, 1}, u"x\ny");
        plain.insert({4, 1}, u"x\ny");
        kept.remove({0, 0}, {1, 1});
        plain.remove({0, 0}, {1, 1});
        expect_alike(kept, plain);
    }

    // Written out, a line of the source is its pieces and its tail, each handed over as it is.
    LogText text;
    text.append_line(shared, 0, same);
    std::vector<QString> pieces;
    text.write_text([&pieces](QStringView piece) { pieces.push_back(piece.toString()); });
    // Four pieces and not one joined string: writing out a source line does not first put its text
    // together.
    EXPECT_EQ(pieces, (std::vector<QString>{"dir\\", "one.txt", same, "\r\n"}));
}

TEST(LogText, HoldsASourceOnceForAllItsLinesUntilEmptied) {
    auto source = std::make_shared<PiecesSource>();
    source->lines = {{"d\\", "a"}, {"d\\", "b"}};
    const std::shared_ptr<const LineSource> shared = source;
    // The count already includes source and shared, so the checks below compare with it and not
    // with a fixed number.
    const long alone = shared.use_count();
    LogText text;
    for (int k = 0; k < 100; ++k) {
        text.append_line(shared, static_cast<std::uint32_t>(k % 2),
                         QStringLiteral(" is identical."));
    }
    // A hundred lines add one reference between them, not one each.
    EXPECT_EQ(shared.use_count(), alone + 1);
    EXPECT_EQ(text.line(99), QStringLiteral("d\\b is identical."));
    text.clear();
    // clear() has to let go of the source as well, or an emptied log would keep it alive.
    EXPECT_EQ(shared.use_count(), alone);
    // After a text begun by append(), the line goes on from it, as append_line() of its text does.
    text.append(u"begun ");
    text.append_line(shared, 0, QStringLiteral("."));
    EXPECT_EQ(text.text(), QStringLiteral("begun d\\a.\r\n"));
    expect_consistent(text);
}

TEST(LogText, AssistiveTechnologyHearsOneLfForEveryLineBreak) {
    EXPECT_EQ(LogText::with_lf_breaks(u"a\r\nb\rc\nd\u2028e\u2029"),
              QStringLiteral("a\nb\nc\nd\u2028e\u2029"));
    // Read from the left, CR, CR LF, LF and CR are four breaks: a CR takes a following LF with it,
    // but not a following CR.
    EXPECT_EQ(LogText::with_lf_breaks(u"\r\r\n\n\r"), QStringLiteral("\n\n\n\n"));
    EXPECT_EQ(LogText::with_lf_breaks(u""), QString());
}

}  // namespace
}  // namespace quorlin
