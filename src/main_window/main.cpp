#include "cli/command_line.h"
#include "cli/compare_command.h"
#include "engine/compare_state.h"
#include "main_window/app_icon.h"
#include "main_window/main_window.h"
#include "platform/file_system.h"
#include "platform/qt_ui_services.h"
#include "recent/recent_folders.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#include <unistd.h>
#endif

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

// An argument in the program's path form: its bytes are a native name, decoded as the file system
// decodes names, so that a folder whose name is not valid UTF-8 is still reached.
QString argument_text(const char* argument) {
#if defined(Q_OS_UNIX)
    return quorlin::FileSystem::from_native(argument, std::strlen(argument));
#else
    return QString::fromLocal8Bit(argument);
#endif
}

// A run holds many files open at once, in several helpers: the soft limit of open files goes up to
// the hard one, which the system lets any process take.
void raise_file_limit() {
#if defined(Q_OS_UNIX)
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
#endif
}

// Memory that cannot be had ends the program with one line and the status of trouble, not with
// an abort; any other exception that nobody caught still aborts.
[[noreturn]] void on_terminate() {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            // Helpers may run out at the same time as the main thread: one line, from the first.
            static std::atomic_flag said;
            if (said.test_and_set()) {
                for (;;) {
                    std::this_thread::sleep_for(std::chrono::hours(1));
                }
            }
            static constexpr char kText[] = "quorlin: out of memory; the program cannot go on\n";
#if defined(Q_OS_UNIX)
            [[maybe_unused]] const ssize_t written = ::write(2, kText, sizeof kText - 1);
#else
            std::fputs(kText, stderr);
#endif
            std::_Exit(quorlin::kExitTrouble);
        } catch (...) {
        }
    }
    std::abort();
}

void put(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
    std::set_terminate(on_terminate);
    raise_file_limit();
    if (argc > 0 && argv[0] != nullptr) {
        program_path = argv[0];
    }
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << argument_text(argv[i]);
    }
    const quorlin::CommandLine line = quorlin::parse_command_line(arguments);
    switch (line.action) {
        case quorlin::CommandLine::Action::Help:
            put(stdout, quorlin::command_line_usage());
            return EXIT_SUCCESS;
        case quorlin::CommandLine::Action::Version:
            put(stdout, quorlin::version_text() + u'\n');
            return EXIT_SUCCESS;
        case quorlin::CommandLine::Action::Error:
            put(stderr, QStringLiteral("quorlin: ") + line.error + QStringLiteral("\n\n") +
                            quorlin::command_line_usage());
            return quorlin::kExitTrouble;
        case quorlin::CommandLine::Action::Compare: {
            // No window, so no display: the core application is all the run needs.
            QCoreApplication app(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("quorlin"));
            QCoreApplication::setOrganizationName(QStringLiteral("quorlin"));
            return quorlin::run_compare_command(line, stdout, stderr);
        }
        case quorlin::CommandLine::Action::Window:
            break;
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
    quorlin::MainWindow window(state, ui, recent);
    ui.set_parent_window(&window);
    window.set_folder_box_texts(line.folders);
    window.show();
    return app.exec();
}
