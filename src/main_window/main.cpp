#include <QApplication>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorlin"));
    std::puts("Quorlin: the main window is not built yet.");
    return 0;
}
