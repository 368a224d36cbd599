#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// GUI tests run on the offscreen platform: no test needs a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // No test may touch the user's own settings: the per-user store of this run lives in a
    // folder of its own, removed at the end.
    QTemporaryDir config_home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_home.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
