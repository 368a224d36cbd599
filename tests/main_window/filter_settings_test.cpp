#include "main_window/filter_settings.h"

#include "recent/recent_folders.h"
#include "support/qt_printers.h"
#include "support/system_call_faults.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

class FilterSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString ini_file() const { return dir_.filePath(QStringLiteral("quorlin.ini")); }

    QByteArray file_bytes() const {
        QFile file(ini_file());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write_file(const QByteArray& bytes) const {
        QFile file(ini_file());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir_;
};

TEST_F(FilterSettingsTest, RulesAndChoicesComeBackExactly) {
    struct Case {
        const char* name;
        QString rules;
        bool use_gitignore;
        bool compare_hidden;
    };
    const Case cases[] = {
        {"several lines", QStringLiteral("node_modules/\n*.o\n!keep.o\n"), true, false},
        {"an equals sign and a section's bracket at a line's start",
         QStringLiteral("a=b\n[filters]\n[left]\ndir1=/x"), false, true},
        {"backslashes, also escaping a trailing space",
         QStringLiteral("\\#not-a-comment\n\\!x\nend\\ "), true, true},
        {"not ASCII", QStringLiteral("na\u00efve/\n\u65e5\u672c\u8a9e.txt\n\U0001F600"), false,
         false},
        {"blanks around it and a blank line inside", QStringLiteral("  leading\n\ntrailing  "),
         true, false},
        {"what INI values would otherwise read as quotes, lists or comments",
         QStringLiteral("\"quoted\"\na,b\n;x\n# note"), false, true},
        {"a first line beginning with @", QStringLiteral("@at\n@@twice"), false, false},
        {"a tab and a CR LF", QStringLiteral("a\tb\r\nc"), true, true},
        {"no rules at all", QString(), false, false},
    };
    // The file also holds the recent folders and a comment of the user's, which stay as they are.
    const QByteArray others = "; mine\n[left]\ndir1=/data/one\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(others);
        FilterOptions options;
        options.rules = c.rules;
        options.use_gitignore = c.use_gitignore;
        options.compare_hidden = c.compare_hidden;
        ASSERT_TRUE(FilterSettings(ini_file()).save(options));

        const FilterOptions back = FilterSettings(ini_file()).load();
        EXPECT_EQ(back.rules, c.rules);
        EXPECT_EQ(back.use_gitignore, c.use_gitignore);
        EXPECT_EQ(back.compare_hidden, c.compare_hidden);
        EXPECT_TRUE(file_bytes().startsWith(others));
        EXPECT_EQ(RecentFolders(ini_file()).load_recent(QStringLiteral("left")),
                  QStringList{QStringLiteral("/data/one")});
        // Written as QSettings writes it, so that QSettings reads it back the same.
        QSettings settings(ini_file(), QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("filters/rules")).toString(), c.rules);
        EXPECT_EQ(settings.value(QStringLiteral("filters/gitignore")).toBool(), c.use_gitignore);
        EXPECT_EQ(settings.value(QStringLiteral("filters/hidden")).toBool(), c.compare_hidden);
    }
}

TEST_F(FilterSettingsTest, AnotherWriterOfTheFileKeepsItsLines) {
    // The recent folders and the filters are written by two objects that each read the file
    // before they write it: neither loses what the other wrote meanwhile.
    RecentFolders recent(ini_file());
    const FilterSettings filters(ini_file());
    FilterOptions options;
    options.rules = QStringLiteral("build/");
    ASSERT_TRUE(recent.record_recent(QStringLiteral("left"), QStringLiteral("/a")));
    ASSERT_TRUE(filters.save(options));
    ASSERT_TRUE(recent.record_recent(QStringLiteral("left"), QStringLiteral("/b")));
    EXPECT_EQ(filters.load().rules, QStringLiteral("build/"));
    EXPECT_EQ(RecentFolders(ini_file()).load_recent(QStringLiteral("left")),
              (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
}

TEST_F(FilterSettingsTest, AStoreWithoutFiltersGivesNone) {
    struct Case {
        const char* name;
        QByteArray bytes;  // the file; empty for none
    };
    const Case cases[] = {
        {"no file", QByteArray()},
        {"no section", "[left]\ndir1=/a\n"},
        {"hand-edited choices that are not true", "[filters]\ngitignore=no\nhidden=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ini_file());
        if (!c.bytes.isEmpty()) {
            write_file(c.bytes);
        }
        const FilterOptions options = FilterSettings(ini_file()).load();
        EXPECT_FALSE(options.in_force());
        EXPECT_EQ(options.rules, QString());
    }
    // A hand-edited "1" or "True" is taken as true.
    write_file("[filters]\ngitignore=1\nhidden=True\n");
    EXPECT_TRUE(FilterSettings(ini_file()).load().use_gitignore);
    EXPECT_TRUE(FilterSettings(ini_file()).load().compare_hidden);
}

TEST_F(FilterSettingsTest, AStoreThatCannotBeWrittenIsLeftAsItWas) {
    FilterOptions options;
    options.rules = QStringLiteral("*.o");
    options.compare_hidden = true;

    // A folder where the file should be: nothing is read from it or written into it.
    {
        const QString folder = dir_.filePath(QStringLiteral("folder.ini"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
        const FilterSettings settings(folder);
        EXPECT_FALSE(settings.save(options));
        EXPECT_FALSE(settings.load().in_force());
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("inner")});
    }
    // A plain file where the file's folder should be.
    {
        QFile blocker(dir_.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        EXPECT_FALSE(
            FilterSettings(blocker.fileName() + QStringLiteral("/quorlin.ini")).save(options));
    }
    // A write that fails half-way (a full disk): the file keeps its old text.
    {
        const QByteArray old = "[filters]\nrules=old\n";
        write_file(old);
        testing::SystemCallFaults faults;
        faults.fail(testing::SystemCallFaults::Call::Write, ENOSPC);
        EXPECT_FALSE(FilterSettings(ini_file()).save(options));
        EXPECT_GE(faults.count(testing::SystemCallFaults::Call::Write), 1);
        EXPECT_EQ(file_bytes(), old);
    }
    // A store in memory alone saves nothing and says it is done.
    EXPECT_TRUE(FilterSettings(QString()).save(options));
    EXPECT_FALSE(FilterSettings(QString()).load().in_force());
}

}  // namespace
}  // namespace quorlin
