#pragma once

#include "engine/compare_state.h"
#include "main_window/form1.h"
#include "recent/recent_folders.h"
#include "support/scripted_ui_services.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace quorlin::testing {

// A main window over a fresh comparison state, scripted UI services and a recent-folder store in a
// temporary INI file. The store can be seeded before the window is made.
class Form1Fixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString ini_file() const { return dir_.filePath(QStringLiteral("quorlin.ini")); }

    void seed(const QString& section, const QString& key, const QString& value) {
        QSettings settings(ini_file(), QSettings::IniFormat);
        settings.setValue(section + u'/' + key, value);
        settings.sync();
    }

    Form1& form() {
        if (!form_) {
            recent_ = std::make_unique<RecentFolders>(ini_file());
            form_ = std::make_unique<Form1>(state_, ui_, *recent_);
        }
        return *form_;
    }

    // Shows the window and waits until it is on the (offscreen) screen and active.
    void show_form() {
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    }

    template <class T>
    T* find(const char* name) {
        T* child = form().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir dir_;
    CompareState state_;
    ScriptedUiServices ui_;
    std::unique_ptr<RecentFolders> recent_;
    std::unique_ptr<Form1> form_;
};

}  // namespace quorlin::testing
