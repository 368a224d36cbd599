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

TEST(ShownText, NulIsShownToo) {
    QString name = QStringLiteral("\\a");
    name.append(QChar(u'\0'));
    name.append(u'b');
    EXPECT_EQ(shown_text(name), QString::fromUtf16(u"\\a\u2400b"));
}

}  // namespace
}  // namespace quorlin
