#pragma once

#include <QString>

namespace quorlin {

// What a folder box's text names. A leading "~" alone, or followed by a separator ("/" or "\"),
// stands for the user's home folder; every other text is taken as it is.
QString expand_home(const QString& text);

// The folder that holds a file, with its trailing separator: the name up to its last "\" or "/".
// A name without either gives "".
QString folder_of_file(const QString& name);

}  // namespace quorlin
