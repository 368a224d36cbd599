/*
 * Picks the external comparison command by precedence and launches it on two paths. The search
 * stops at the first source that is not blank, even if its text cannot be split into words, so a
 * later source never stands in for a malformed one.
 */
#include "tables/diff_tool.h"

#include "tables/shell_words.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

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
    if (!settings_file.isEmpty()) {
        const QSettings settings(settings_file, QSettings::IniFormat);
        const QVariant value = settings.value(QStringLiteral("tools/diff"));
        // A value with a bare comma reads back as a list; it is still one command.
        const QString stored = value.typeId() == QMetaType::QStringList
                                   ? value.toStringList().join(u',')
                                   : value.toString();
        if (!is_blank(stored)) {
            return from_command(stored);
        }
    }
    for (const char* name : {"meld", "kdiff3", "kompare", "diffuse"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty()) {
            // The found path is used as a single word without splitting, so a space in it does no
            // harm.
            return DiffTool{program, {program}};
        }
    }
    return std::nullopt;
}

bool start_diff_tool(const DiffTool& tool, const QString& left, const QString& right) {
    if (tool.words.isEmpty() || tool.words.constFirst().isEmpty()) {
        return false;
    }
    // Words {"meld", "-n"} give the arguments "-n", left, right; each path is its own list element
    // and needs no quoting.
    QStringList arguments = tool.words.mid(1);
    arguments << left << right;
    return QProcess::startDetached(tool.words.constFirst(), arguments);
}

}  // namespace quorlin
