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
        EXPECT_EQ(has_control_characters(name), shown_text(name) != name);
    }
}

TEST(ShownText, AControlCharacterIsFoundAtEveryPlaceAndNoOtherOneIs) {
    // Units next to the control range, or that share a byte with one, are no control characters;
    // each test unit goes at every place of texts of many lengths, among characters of both kinds.
    const char16_t controls[] = {0x0000, 0x0001, 0x001f, 0x007f};
    const char16_t others[] = {0x0020, 0x007e, 0x0080, 0x00ff, 0x011f, 0x017f, 0x1f00,
                               0x7f00, 0x7f7f, 0x8000, 0x801f, 0x807f, 0xffe0, 0xffff};
    for (const char16_t filler : {u'a', u'\u00e9', u'\uffff'}) {
        for (qsizetype size = 1; size <= 13; ++size) {
            for (qsizetype at = 0; at < size; ++at) {
                QString text(size, QChar(filler));
                for (const char16_t unit : controls) {
                    text[at] = QChar(unit);
                    EXPECT_TRUE(has_control_characters(text))
                        << size << ' ' << at << ' ' << int{unit};
                }
                for (const char16_t unit : others) {
                    text[at] = QChar(unit);
                    EXPECT_FALSE(has_control_characters(text))
                        << size << ' ' << at << ' ' << int{unit};
                }
            }
        }
    }
}

TEST(ShownText, NulIsShownToo) {
    QString name = QStringLiteral("\\a");
    name.append(QChar(u'\0'));
    name.append(u'b');
    EXPECT_EQ(shown_text(name), QString::fromUtf16(u"\\a\u2400b"));
}

}  // namespace
}  // namespace quorlin
