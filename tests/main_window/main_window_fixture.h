#pragma once

#include "engine/compare_state.h"
#include "main_window/main_window.h"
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
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString ini_file() const { return dir_.filePath(QStringLiteral("quorlin.ini")); }

    void seed(const QString& section, const QString& key, const QString& value) {
        QSettings settings(ini_file(), QSettings::IniFormat);
        settings.setValue(section + u'/' + key, value);
        settings.sync();
    }

    MainWindow& main_window() {
        if (!main_window_) {
            recent_ = std::make_unique<RecentFolders>(ini_file());
            main_window_ = std::make_unique<MainWindow>(state_, ui_, *recent_);
        }
        return *main_window_;
    }

    // Shows the window and waits until it is on the (offscreen) screen and active.
    void show_form() {
        main_window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window()));
        main_window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main_window()));
    }

    template <class T>
    T* find(const char* name) {
        T* child = main_window().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir dir_;
    CompareState state_;
    ScriptedUiServices ui_;
    std::unique_ptr<RecentFolders> recent_;
    std::unique_ptr<MainWindow> main_window_;
};

}  // namespace quorlin::testing
