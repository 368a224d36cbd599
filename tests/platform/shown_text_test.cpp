#include "platform/shown_text.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

struct ShownCase {
    const char16_t* name;
    const char16_t* shown;
};

TEST(ShownText, ControlCharactersBecomeTheirPictures) {
    const ShownCase cases[] = {
        {u"\\plain\\name.txt", u"\\plain\\name.txt"},
        {u"\\a\tb", u"\\a\u2409b"},
        {u"\\notes.txt is identical.\r\nDone.", u"\\notes.txt is identical.\u240d\u240aDone."},
        {u"\\x\u007fy", u"\\x\u2421y"},
        {u"\\\u0001\u001f", u"\\\u2401\u241f"},
        // Characters past the C0 range, the private-use stand-in for "\" among them, stay.
        {u"\\caf\u00e9 \u0080 \u2028 \uf05c", u"\\caf\u00e9 \u0080 \u2028 \uf05c"},
    };
    for (const ShownCase& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(shown_text(name), QString::fromUtf16(c.shown)) << name.toStdString();
        EXPECT_EQ(needs_shown_form(name), shown_text(name) != name);
    }
}

TEST(ShownText, BytesThatAreNoUtf8ShowAsMarksThatNoOtherNameShows) {
    const ShownCase cases[] = {
        {u"\\bad\xdcffx", u"\\bad\u2426FFx"},
        {u"\\caf\xdce9\\\xdc80\xdcc0\xdcaf",
         u"\\caf\u2426E9\\\u2426"
         "80\u2426C0\u2426AF"},
        // The mark of the name itself shows twice, so no name shows as another one's byte.
        {u"\\bad\u2426FFx", u"\\bad\u2426\u2426FFx"},
        // A pair of surrogates is one character of its own, whatever its second half.
        {u"\\\U0001F080 \U0001F600", u"\\\U0001F080 \U0001F600"},
        // A lone surrogate that stands for no byte comes from no name.
        {u"\\a\xd800"
         u"b\xdc41\xdbff",
         u"\\a\ufffdb\ufffd\ufffd"},
        {u"\\tab\t\xdcff", u"\\tab\u2409\u2426FF"},
    };
    for (const ShownCase& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(shown_text(name), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.shown).toStdString();
        EXPECT_EQ(needs_shown_form(name), shown_text(name) != name);
    }
    // "bad\xffx" beside the valid names that could pass for it.
    const QString invalid = QString::fromUtf16(u"\\bad\xdcffx");
    for (const char16_t* valid :
         {u"\\bad\ufffdx", u"\\bad\u2426FFx", u"\\bad\u00ffx", u"\\bad\u2426\u2426FFx"}) {
        EXPECT_NE(shown_text(QString::fromUtf16(valid)), shown_text(invalid));
    }
    EXPECT_FALSE(needs_shown_form(QString::fromUtf16(u"\\bad\ufffdx")));
}

TEST(ShownText, WhatIsShownOtherwiseIsFoundAtEveryPlaceAndNothingElseIs) {
    // Units next to the control range, or that share a byte with one, are no control characters,
    // and units beside the surrogates and the mark stay as well; each test unit goes at every
    // place of texts of many lengths, among characters of both kinds.
    const char16_t shown_otherwise[] = {0x0000, 0x0001, 0x001f, 0x007f, 0xdc80,
                                        0xdcff, 0xd800, 0xdfff, 0x2426};
    const char16_t others[] = {0x0020, 0x007e, 0x0080, 0x00ff, 0x011f, 0x017f, 0x1f00,
                               0x7f00, 0x7f7f, 0x8000, 0x801f, 0x807f, 0xffe0, 0xffff,
                               0xd7ff, 0xe000, 0x2425, 0x2427, 0x26dc, 0xfffd};
    for (const char16_t filler : {u'a', u'\u00e9', u'\uffff'}) {
        for (qsizetype size = 1; size <= 13; ++size) {
            for (qsizetype at = 0; at < size; ++at) {
                QString text(size, QChar(filler));
                for (const char16_t unit : shown_otherwise) {
                    text[at] = QChar(unit);
                    EXPECT_TRUE(needs_shown_form(text)) << size << ' ' << at << ' ' << int{unit};
                }
                for (const char16_t unit : others) {
                    text[at] = QChar(unit);
                    EXPECT_FALSE(needs_shown_form(text)) << size << ' ' << at << ' ' << int{unit};
                }
            }
        }
    }
    // A pair at every place, among the same fillers, needs nothing.
    for (qsizetype size = 2; size <= 13; ++size) {
        for (qsizetype at = 0; at + 1 < size; ++at) {
            QString text(size, QChar(u'a'));
            text[at] = QChar(0xd83c);
            text[at + 1] = QChar(0xdc80);
            EXPECT_FALSE(needs_shown_form(text)) << size << ' ' << at;
        }
    }
}

TEST(ShownText, ShowingInPlaceChangesOnlyItsRange) {
    // A line of a path, a text of the program's and a root, as the log builds it.
    const QString path = QString::fromUtf16(u"\\bad\xdcffx\t");
    const QString root = QString::fromUtf16(u"/r\xdce9");
    QString line = path + QStringLiteral(" \t under ") + root;
    const qsizetype root_at = line.size() - root.size();
    EXPECT_EQ(show_in_place(line, root_at, root.size()), 5);
    EXPECT_EQ(show_in_place(line, 0, path.size()), 9);
    EXPECT_EQ(line, QString::fromUtf16(u"\\bad\u2426FFx\u2409 \t under /r\u2426E9"));
    QString plain = QStringLiteral("\\plain \t text");
    const QString copy = plain;
    EXPECT_EQ(show_in_place(plain, 0, 6), 6);
    EXPECT_EQ(plain, copy);
    EXPECT_EQ(plain.constData(), copy.constData());  // not detached
}

TEST(ShownText, NulIsShownToo) {
    QString name = QStringLiteral("\\a");
    name.append(QChar(u'\0'));
    name.append(u'b');
    EXPECT_EQ(shown_text(name), QString::fromUtf16(u"\\a\u2400b"));
}

}  // namespace
}  // namespace quorlin
