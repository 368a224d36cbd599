#pragma once

#include <QString>
#include <QStringView>

namespace quorlin {

// The text that shows a path (or any name that came from the file system) to the user: in the log,
// the viewer, the export and on the command line. The name itself is never changed: only what is
// shown.
//
// - Each control character U+0000 to U+001F becomes its control picture (U+2400 plus its code:
//   TAB is U+2409, LF U+240A, CR U+240D) and U+007F becomes U+2421, so that no name can end a
//   line, start a row or add a column.
// - A byte of a native name that is no UTF-8 (held as the lone surrogate U+DC00 plus the byte, see
//   FileSystem) becomes the mark U+2426, the picture of a substituted character, followed by the
//   byte in two upper-case hexadecimal digits: "bad\xffx" shows as "bad\u2426FFx". A U+2426 of the
//   name itself shows twice, so that no name, valid UTF-8 or not, shows as another one's mark.
//   Any other lone surrogate, which no name holds, becomes U+FFFD.
//
// Every other character stays as it is. A path that needs none of this (nearly all of them) comes
// back as the same shared string.
QString shown_text(const QString& path);

// Turns the characters of text[from, from + length) into their shown form, in place: for a line
// built of a path and the program's own texts, where only the path is to be shown. Returns the
// length of the range once shown, which is more than length where a mark takes three characters
// for one; what follows the range moves by the difference.
qsizetype show_in_place(QString& text, qsizetype from, qsizetype length);

// True when shown_text(text) differs from text.
bool needs_shown_form(QStringView text);

}  // namespace quorlin
