#include "platform/native_names.h"

#include "support/qt_printers.h"

#include <cstddef>
#include <utility>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

QString decoded(const QByteArray& native) {
    return from_native_name(native.constData(), static_cast<std::size_t>(native.size()));
}

QByteArray on_the_stack(const QString& path) {
    const NativePath native(path);
    return native.valid() ? QByteArray(native.c_str(), native.length()) : QByteArray();
}

// Native names that a plain decoding would not keep apart: bytes that are not UTF-8 map to lone
// surrogates and back, a "\" of a name to U+F05C and back.
TEST(NativeNames, EveryNativeNameMapsBothWaysExactly) {
    const std::pair<QByteArray, QString> rows[] = {
        {"abc", QStringLiteral("abc")},
        {"caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"\xe4\xb8\xad", QStringLiteral("\u4e2d")},
        {"\xf0\x9f\x98\x80", QString::fromUcs4(U"\U0001F600", 1)},
        {"caf\xe9", QStringLiteral("caf") + QChar(0xDCE9)},                        // Latin-1
        {"\xc0\xaf", QString(QChar(0xDCC0)) + QChar(0xDCAF)},                      // overlong "/"
        {"\xed\xa0\x80", QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80)},  // surrogate
        {"\xf4\x90\x80\x80",
         QString(QChar(0xDCF4)) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80)},  // > U+10FFFF
        {"\xe2\x82", QString(QChar(0xDCE2)) + QChar(0xDC82)},                      // cut short
        {"\xff"
         "a\xc3\xa9",
         QString(QChar(0xDCFF)) + QStringLiteral("a\u00e9")},
        {"a\\b", QStringLiteral("a\uf05cb")},  // a "\" of the name
        {"\\", QStringLiteral("\uf05c")},
        // The name's own U+F05C is kept apart from a "\" of the name.
        {"\xef\x81\x9c", QString(QChar(0xDCEF)) + QChar(0xDC81) + QChar(0xDC9C)},
    };
    for (const auto& [native, name] : rows) {
        SCOPED_TRACE(native.toHex().toStdString());
        EXPECT_EQ(decoded(native), name);
        EXPECT_EQ(native_path(QStringLiteral("/d/") + name), "/d/" + native);
        // The form on the stack, which the file system's calls use, is the same.
        EXPECT_EQ(on_the_stack(QStringLiteral("/d/") + name), "/d/" + native);
        // Appended, the name keeps what came before it.
        QString out = QStringLiteral("\\d\\");
        append_from_native_name(out, native.constData(), static_cast<std::size_t>(native.size()));
        EXPECT_EQ(out, QStringLiteral("\\d\\") + name);
    }
}

// The program's "\" is a separator, and so is a "/" of a typed root; a native path decoded whole
// keeps its "/" separators.
TEST(NativeNames, SeparatorsBecomeTheSystemsOwn) {
    EXPECT_EQ(native_path(QStringLiteral("\\d\\a\uf05cb\\c")), "/d/a\\b/c");
    EXPECT_EQ(native_path(QStringLiteral("/d/e\\f")), "/d/e/f");
    EXPECT_EQ(on_the_stack(QStringLiteral("\\d\\a\uf05cb\\c")), "/d/a\\b/c");
    EXPECT_EQ(decoded("/d/a\\b/c"), QStringLiteral("/d/a\uf05cb/c"));
}

// A path longer than the stack holds takes the same form from the heap.
TEST(NativeNames, ALongPathTakesTheSameForm) {
    const QString path =
        QStringLiteral("\\") + QString(2000, QChar(0x4E2D)) + u'\\' + QChar(0xDCFF);
    const QByteArray native = native_path(path);
    EXPECT_EQ(native.size(), 1 + 3 * 2000 + 1 + 1);
    EXPECT_EQ(on_the_stack(path), native);
    EXPECT_EQ(decoded(native), QString(path).replace(u'\\', u'/'));
}

// Text that names no native file: every form of it fails, so every operation on it fails.
TEST(NativeNames, TextThatNamesNoFileHasNoNativeForm) {
    const QString rows[] = {
        QString(),
        QStringLiteral("a") + QChar(0) + u'b',
        QStringLiteral("a") + QChar(0xD800),            // a high surrogate alone
        QStringLiteral("a") + QChar(0xDC00) + u'b',     // a low one alone, no escaped byte
        QStringLiteral("a") + QChar(0xDC41),            // an ASCII byte is never escaped
        QString(QChar(0xDE00)) + QChar(0xD800) + u'b',  // a pair in the wrong order
    };
    for (const QString& text : rows) {
        SCOPED_TRACE(QString::number(text.size()).toStdString());
        EXPECT_TRUE(native_path(text).isEmpty());
        EXPECT_TRUE(native_pattern(text).isEmpty());
        const NativePath native(text);
        EXPECT_FALSE(native.valid());
        EXPECT_EQ(native.length(), 0);
        EXPECT_STREQ(native.c_str(), "");
    }
}

// In a pattern a "\" of a name is escaped, so that it matches only itself; "*" and "?" stay
// wildcards, and the rest is encoded as in a path.
TEST(NativeNames, PatternsEscapeTheNamesBackslash) {
    EXPECT_EQ(native_pattern(QStringLiteral("back\uf05c*")), "back\\\\*");
    EXPECT_EQ(native_pattern(QStringLiteral("?.t\uf05c\uf05cxt")), "?.t\\\\\\\\xt");
    EXPECT_EQ(native_pattern(QStringLiteral("caf\u00e9") + QChar(0xDCFF)), "caf\xc3\xa9\xff");
}

}  // namespace
}  // namespace quorlin
