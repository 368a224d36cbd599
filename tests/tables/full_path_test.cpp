#include "tables/full_path.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

// A native path shown whole: its "\" and its own U+F05C are themselves again, as the names have
// them, and only a byte that is no UTF-8 or a control character shows otherwise.
TEST(FullPath, ANativePathShowsAsItsNamesHaveIt) {
    struct Case {
        QByteArray native;
        const char16_t* shown;
    };
    const Case cases[] = {
        {"/data/left/a b.txt", u"/data/left/a b.txt"},
        {"/data/back\\slash", u"/data/back\\slash"},
        {"/data/own\xef\x81\x9c", u"/data/own\uf05c"},
        {"/data/bad\xffx", u"/data/bad\u2426FFx"},
        {"/data/bad\xef\xbf\xbdx", u"/data/bad\ufffdx"},
        {"/data/tab\there", u"/data/tab\u2409here"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_native_path(c.native), QString::fromUtf16(c.shown)) << c.native.data();
    }
}

// The address of a path keeps the path's bytes, and is the one QUrl::fromLocalFile makes for a
// path in UTF-8.
TEST(FullPath, TheAddressOfAPathKeepsItsBytes) {
    const QByteArray paths[] = {"/a/Tom & Jerry.txt", "/a/caf\xc3\xa9 [1] #2 %3 ?4", "/a/b\\c",
                                "/a/bad\xffx", "/"};
    for (const QByteArray& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QUrl url = local_file_url(path);
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()), path);
        if (QString::fromUtf8(path).toUtf8() == path) {
            EXPECT_EQ(url, QUrl::fromLocalFile(QString::fromUtf8(path)));
        }
    }
    EXPECT_EQ(containing_folder("/a/bad\xffx/f"), QByteArray("/a/bad\xffx"));
    EXPECT_EQ(containing_folder("/f"), QByteArray("/"));
}

}  // namespace
}  // namespace quorlin
