#include "recent/recent_folders.h"

#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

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
    : RecentFolders(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QStringLiteral("/quorlin/quorlin.ini")) {}

RecentFolders::RecentFolders(const QString& ini_file) : file_(ini_file) {
    reload();
}

RecentFolders::RecentFolders(MemoryOnly) {}

RecentFolders::~RecentFolders() = default;

QString RecentFolders::file_name() const {
    return file_;
}

bool RecentFolders::reload() {
    if (file_.isEmpty()) {
        return false;
    }
    QByteArray bytes;
    const SettingsFileRead read = read_settings_file(QFile::encodeName(file_), bytes);
    usable_ = read != SettingsFileRead::Refused;
    text_ = IniText(bytes);
    return usable_;
}

bool RecentFolders::flush() {
    if (!usable_) {
        return false;
    }
    // The file as just read, with what another instance wrote meanwhile: ours go on top.
    IniText text = text_;
    for (const auto& [where, value] : pending_) {
        text.set_value(where.first, where.second, value);
    }
    const QFileInfo info(file_);
    if (!QDir().mkpath(info.path())) {
        return false;
    }
    SaveFile file(QFile::encodeName(file_));
    if (!file.is_open() || !file.write(text.bytes().constData(), text.bytes().size()) ||
        !file.commit()) {
        return false;
    }
    text_ = text;
    pending_.clear();
    return true;
}

QString RecentFolders::read(const QString& section, const QString& key) const {
    const auto found = pending_.find({section, key});
    if (found != pending_.end()) {
        return found->second;
    }
    return text_.value(section, key);
}

void RecentFolders::write(const QString& section, const QString& key, const QString& value) {
    pending_[{section, key}] = value;
}

bool RecentFolders::record_recent(const QString& section, const QString& root) {
    // Another instance records under the same lock, so that each sees what the other wrote
    // meanwhile. A store that is not to be written gets no lock file beside it either; one whose
    // lock cannot be had in time is written all the same: a record lost costs less than a run
    // held up.
    std::optional<QLockFile> lock;
    if (reload()) {
        lock.emplace(file_ + QStringLiteral(".lock"));
        lock->tryLock(2000);
        reload();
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
    if (file_.isEmpty()) {
        return true;
    }
    return (!wrote && pending_.empty()) || flush();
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
