#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin {

// Splits a command line into words as a POSIX shell splits a simple command, without running one:
// blanks (space, TAB, LF) separate words; a backslash takes the next character as it is; single
// quotes take everything up to the next single quote as it is; double quotes do the same except
// that a backslash before "$", "`", '"', "\" or a line break escapes it. A backslash before a line
// break outside single quotes removes both. Nothing is expanded: "$", "~" and wildcards stay as
// they are. Returns std::nullopt for an unfinished quote or a backslash at the very end.
//
// Buys no time that shows: a split takes 0.40 us as QProcess::splitCommand's does, and starting
// the tool without a shell saves 0.07 ms of the 0.63 ms that /bin/sh -c takes (a scratch timing
// of both, 4 cores; no bench case runs it). It is kept for the quoting: splitCommand knows no
// single quotes and no backslash, and a shell would expand "$", "~" and wildcards.
std::optional<QStringList> split_shell_words(const QString& command);

}  // namespace quorlin
