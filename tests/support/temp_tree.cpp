#include "support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

#include <gtest/gtest.h>

namespace quorlin::testing {

TempTree::TempTree() : dir_(QDir::tempPath() + QStringLiteral("/quorlin-test-XXXXXX")) {}

QString TempTree::path(const QString& relative) const {
    return relative.isEmpty() ? root() : root() + u'/' + relative;
}

void TempTree::file(const QString& relative, const QByteArray& bytes) {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void TempTree::sized_file(const QString& relative, qint64 size, char seed) {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    QByteArray chunk(1 << 20, '\0');
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        chunk[i] = static_cast<char>(seed + (i % 23));
    }
    qint64 left = size;
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, chunk.size());
        ASSERT_EQ(f.write(chunk.constData(), n), n);
        left -= n;
    }
}

void TempTree::folder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }

void TempTree::link(const QString& relative, const QString& target) {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    ASSERT_TRUE(QFile::link(target, full)) << full.toStdString();
}

QStringList TempTree::listing_order(const QString& relative) const {
    QStringList names;
    DIR* dir = opendir(QFile::encodeName(path(relative)).constData());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) {
            names << name;
        }
    }
    closedir(dir);
    return names;
}

}  // namespace quorlin::testing
