#pragma once

#include <QString>
#include <QStringView>

namespace quorlin {

// The text that shows a path (or any name that came from the file system) to the user: in the log,
// the viewer, the export and on the command line. Each control character U+0000 to U+001F becomes
// its control picture (U+2400 plus its code: TAB is U+2409, LF U+240A, CR U+240D) and U+007F
// becomes U+2421, so that no name can end a line, start a row or add a column. Every other
// character stays as it is. The name itself is never changed: only what is shown.
//
// A path with no control character (nearly all of them) comes back as the same shared string.
QString shown_text(const QString& path);

// Turns the characters of text[from, from + length) into their shown form, in place: for a line
// built of a path and the program's own texts, where only the path is to be shown.
void show_in_place(QString& text, qsizetype from, qsizetype length);

// True when shown_text(path) differs from path.
bool has_control_characters(QStringView path);

}  // namespace quorlin
