#include "tables/diff_tool.h"

#include "platform/ini_text.h"
#include "tables/shell_words.h"

#include <QFile>
#include <QStandardPaths>

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <exception>
#include <thread>
#include <vector>

extern char** environ;

namespace quorlin {

namespace {

// Text that cannot be split yields empty words but keeps command, so start_diff_tool returns false
// and the caller still has the text to show.
DiffTool from_command(const QString& command) {
    return DiffTool{command, split_shell_words(command).value_or(QStringList())};
}

bool is_blank(const QString& text) {
    return text.trimmed().isEmpty();
}

}  // namespace

std::optional<DiffTool> find_diff_tool(const QString& settings_file) {
    const QString from_environment = qEnvironmentVariable("QUORLIN_DIFF");
    if (!is_blank(from_environment)) {
        return from_command(from_environment);
    }
    QByteArray bytes;
    if (!settings_file.isEmpty() &&
        read_settings_file(QFile::encodeName(settings_file), bytes) == SettingsFileRead::Read) {
        // The user's command as written: its quotes and backslashes are the shell's, not the
        // settings file's.
        const QString stored =
            QString::fromUtf8(IniText(bytes).raw_value(u"tools", u"diff").value_or(QByteArray()));
        if (!is_blank(stored)) {
            return from_command(stored);
        }
    }
    for (const char* name : {"meld", "kdiff3", "kompare", "diffuse"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty()) {
            return DiffTool{program, {program}};
        }
    }
    return std::nullopt;
}

namespace {

// Starts program (looked up on PATH when it names no folder) with the arguments as they are, in a
// session of its own, with the signals as a fresh program has them. The program's end is waited
// for on a thread of its own, so that it leaves nothing behind. False when it could not start.
bool start_detached(const QByteArray& program, const std::vector<QByteArray>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.constData()));
    for (const QByteArray& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.constData()));
    }
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return false;
    }
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int failed =
        posix_spawnp(&pid, program.constData(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        return false;
    }
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::exception&) {
        // No thread to wait on it: the tool still runs, and is reaped when the program ends.
    }
    return true;
}

}  // namespace

bool start_diff_tool(const DiffTool& tool, const QByteArray& left, const QByteArray& right) {
    if (tool.words.isEmpty() || tool.words.constFirst().isEmpty()) {
        return false;
    }
    // The tool's words are text; the two paths are native names, handed on byte for byte.
    std::vector<QByteArray> arguments;
    for (qsizetype i = 1; i < tool.words.size(); ++i) {
        arguments.push_back(QFile::encodeName(tool.words.at(i)));
    }
    arguments.push_back(left);
    arguments.push_back(right);
    return start_detached(QFile::encodeName(tool.words.constFirst()), arguments);
}

void compare_in_diff_tool(const QString& settings_file, UiServices& ui, const QByteArray& left,
                          const QByteArray& right) {
    const std::optional<DiffTool> tool = find_diff_tool(settings_file);
    if (!tool) {
        ui.message_box(QStringLiteral("No file comparison tool was found. Install meld or "
                                      "kdiff3, or set QUORLIN_DIFF."),
                       MessageButtons::Ok, MessageIcon::Error, QStringLiteral("Error"));
        return;
    }
    if (!start_diff_tool(*tool, left, right)) {
        ui.message_box(
            QStringLiteral("The file comparison tool could not be started: ") + tool->command,
            MessageButtons::Ok, MessageIcon::Error, QStringLiteral("Error"));
    }
}

}  // namespace quorlin
