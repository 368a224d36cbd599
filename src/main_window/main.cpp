#include "engine/compare_state.h"
#include "main_window/app_icon.h"
#include "main_window/form1.h"
#include "platform/qt_ui_services.h"
#include "recent/recent_folders.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

const char* program_path = "quorlin";

// The one line that says there is no display, and how to get one.
void say_no_display() {
    std::fprintf(stderr,
                 "quorlin: no display to open the window on; start it on a desktop, under a "
                 "virtual X server (xvfb-run %s), or with QT_QPA_PLATFORM=offscreen for an "
                 "invisible window\n",
                 program_path);
    std::fflush(stderr);
}

// On Linux and the other X11 and Wayland systems the window needs one of the two servers, unless a
// platform is chosen explicitly. Windows and macOS always have their own display.
bool display_expected_missing() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return false;
#endif
}

// Qt ends the program with a fatal message when no platform can be opened (a DISPLAY that names
// no running server, say). While the application starts, that becomes our one line and a plain
// exit instead of an abort; Qt's own warnings about it are held back.
void startup_messages(QtMsgType type, const QMessageLogContext& /*context*/,
                      const QString& /*message*/) {
    if (type == QtFatalMsg) {
        say_no_display();
        std::_Exit(EXIT_FAILURE);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 0 && argv[0] != nullptr) {
        program_path = argv[0];
    }
    if (display_expected_missing()) {
        say_no_display();
        return EXIT_FAILURE;
    }

    const QtMessageHandler previous = qInstallMessageHandler(startup_messages);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);

    QApplication::setApplicationName(QStringLiteral("quorlin"));
    QApplication::setOrganizationName(QStringLiteral("quorlin"));
    QApplication::setWindowIcon(quorlin::app_icon());

    quorlin::CompareState state;
    quorlin::QtUiServices ui;
    quorlin::RecentFolders recent;
    quorlin::Form1 window(state, ui, recent);
    ui.set_parent_window(&window);
    window.show();
    return app.exec();
}
