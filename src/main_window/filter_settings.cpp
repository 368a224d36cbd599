/*
 * Loads and saves the filter choices as three keys in one section of an INI file. Loading turns
 * the file's text into options; saving reads the file afresh, replaces the three values in the
 * parsed text and writes the whole text back. The object holds just the file name, so nothing is
 * cached between calls.
 */
#include "main_window/filter_settings.h"

#include "platform/ini_text.h"
#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <utility>

namespace quorlin {

namespace {

constexpr QStringView kSection = u"filters";
constexpr QStringView kRules = u"rules";
constexpr QStringView kGitignore = u"gitignore";
constexpr QStringView kHidden = u"hidden";

// A choice as QSettings writes a bool; a hand-edited "1" or "True" counts too.
bool choice(const IniText& text, QStringView key) {
    // Other text counts as false: " TRUE " is true after trimming, "yes" is not.
    const QString value = text.value(kSection, key).trimmed();
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           value == QLatin1String("1");
}

QString choice_text(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

FilterSettings::FilterSettings(QString ini_file) : file_(std::move(ini_file)) {}

FilterOptions FilterSettings::load() const {
    FilterOptions options;
    if (file_.isEmpty()) {
        return options;
    }
    QByteArray bytes;
    if (read_settings_file(QFile::encodeName(file_), bytes) != SettingsFileRead::Read) {
        return options;
    }
    const IniText text(bytes);
    options.rules = text.value(kSection, kRules);
    options.use_gitignore = choice(text, kGitignore);
    options.compare_hidden = choice(text, kHidden);
    return options;
}

bool FilterSettings::save(const FilterOptions& options) const {
    if (file_.isEmpty()) {
        return true;
    }
    const QByteArray native = QFile::encodeName(file_);
    QByteArray bytes;
    // This first read is a check alone: a refused store returns before a folder or a lock file is
    // made.
    if (read_settings_file(native, bytes) == SettingsFileRead::Refused) {
        return false;
    }
    // The recent folders write under the same lock: each sees what the other wrote. A lock that
    // cannot be had in time does not stop the write.
    if (!QDir().mkpath(QFileInfo(file_).path())) {
        return false;
    }
    QLockFile lock(file_ + QStringLiteral(".lock"));
    lock.tryLock(2000);
    // Read again after the lock, since another writer may have saved since the check; editing the
    // older bytes would undo its change.
    if (read_settings_file(native, bytes) == SettingsFileRead::Refused) {
        return false;
    }
    IniText text(bytes);
    text.set_value(kSection, kRules, options.rules);
    text.set_value(kSection, kGitignore, choice_text(options.use_gitignore));
    text.set_value(kSection, kHidden, choice_text(options.compare_hidden));
    SaveFile file(native);
    // The commit is reached only after a successful open and write; the lock, if taken, lasts
    // until the return.
    return file.is_open() && file.write(text.bytes().constData(), text.bytes().size()) &&
           file.commit();
}

}  // namespace quorlin
