#include "recent/recent_folders.h"

#include <QSettings>

namespace quorlin {

namespace {

constexpr int kSlots = 5;

QString dir_key(int slot) { return QStringLiteral("dir%1").arg(slot); }

// The leading decimal number of a text, after any blanks; 0 when it does not start with one.
long long leading_number(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ') {
        ++i;
    }
    long long value = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        if (value > 1000000) {
            break;  // far beyond any slot number; the result is "1" either way
        }
        ++i;
    }
    return value;
}

}  // namespace

RecentFolders::RecentFolders()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("quorlin"), QStringLiteral("quorlin"))) {}

RecentFolders::RecentFolders(const QString& ini_file)
    : settings_(std::make_unique<QSettings>(ini_file, QSettings::IniFormat)) {}

RecentFolders::~RecentFolders() = default;

QString RecentFolders::file_name() const { return settings_->fileName(); }

QString RecentFolders::read(const QString& section, const QString& key) const {
    return settings_->value(section + u'/' + key).toString();
}

void RecentFolders::write(const QString& section, const QString& key, const QString& value) {
    settings_->setValue(section + u'/' + key, value);
}

bool RecentFolders::record_recent(const QString& section, const QString& root) {
    settings_->sync();  // see what another instance may have written meanwhile
    bool wrote = false;
    for (int slot = 1; slot <= kSlots; ++slot) {
        const QString value = read(section, dir_key(slot));
        if (!value.isEmpty() && value == root) {
            break;
        }
        if (value.isEmpty()) {
            write(section, dir_key(slot), root);
            wrote = true;
            break;
        }
        if (slot == kSlots) {
            const QString index = read(section, QStringLiteral("index"));
            if (!index.isEmpty()) {
                write(section, QStringLiteral("dir") + index, root);
                const long long next = leading_number(index) + 1;
                write(section, QStringLiteral("index"),
                      next > kSlots ? QStringLiteral("1") : QString::number(next));
            } else {
                write(section, dir_key(1), root);
                write(section, QStringLiteral("index"), QStringLiteral("2"));
            }
            wrote = true;
        }
    }
    if (!wrote) {
        return true;
    }
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QStringList RecentFolders::load_recent(const QString& section) const {
    QStringList folders;
    for (int slot = 1; slot <= kSlots; ++slot) {
        const QString value = read(section, dir_key(slot));
        if (!value.isEmpty()) {
            folders << value;
        }
    }
    return folders;
}

}  // namespace quorlin
