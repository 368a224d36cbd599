#include "tables/diff_tool.h"

#include "platform/ini_text.h"
#include "tables/shell_words.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace quorlin {

namespace {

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

bool start_diff_tool(const DiffTool& tool, const QString& left, const QString& right) {
    if (tool.words.isEmpty() || tool.words.constFirst().isEmpty()) {
        return false;
    }
    QStringList arguments = tool.words.mid(1);
    arguments << left << right;
    return QProcess::startDetached(tool.words.constFirst(), arguments);
}

}  // namespace quorlin
