#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // No test may touch the user's own settings: the per-user store of this run lives in a
    // folder of its own, removed at the end.
    QTemporaryDir config_home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_home.path()));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
