#include "recent/recent_folders.h"

#include <QSettings>
#include <QVariant>

#include <algorithm>

namespace quorlin {

namespace {

constexpr int kSlots = 5;
constexpr long long kBound = 1000000000;

QString dir_key(int slot) {
    return QStringLiteral("dir%1").arg(slot);
}

// The text read as a decimal number: blanks, an optional sign, then digits; 0 when it does not
// start with a number. Values far beyond any slot number are held at a bound, which is "1" (or
// a negative number) either way.
long long leading_number(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    long long value = 0;
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9') {
        value = std::min(value * 10 + (text.at(i).unicode() - u'0'), kBound);
        ++i;
    }
    return negative ? -value : value;
}

}  // namespace

RecentFolders::RecentFolders()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("quorlin"), QStringLiteral("quorlin"))) {
}

RecentFolders::RecentFolders(const QString& ini_file)
    : settings_(std::make_unique<QSettings>(ini_file, QSettings::IniFormat)) {}

RecentFolders::RecentFolders(MemoryOnly) {}

RecentFolders::~RecentFolders() = default;

QString RecentFolders::file_name() const {
    return settings_ ? settings_->fileName() : QString();
}

QString RecentFolders::read(const QString& section, const QString& key) const {
    if (!settings_) {
        return memory_.value(section + u'/' + key);
    }
    const QVariant value = settings_->value(section + u'/' + key);
    // A hand-written value with a bare comma reads back as a list; it is still one text.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(u',');
    }
    return value.toString();
}

void RecentFolders::write(const QString& section, const QString& key, const QString& value) {
    if (!settings_) {
        memory_.insert(section + u'/' + key, value);
        return;
    }
    settings_->setValue(section + u'/' + key, value);
}

bool RecentFolders::record_recent(const QString& section, const QString& root) {
    if (settings_) {
        settings_->sync();  // see what another instance may have written meanwhile
    }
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
    if (!wrote || !settings_) {
        return true;
    }
    settings_->sync();
    // A store that could be read only in part (a format error) is still written; only a store
    // that cannot be written at all counts as a failure.
    return settings_->status() != QSettings::AccessError;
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
