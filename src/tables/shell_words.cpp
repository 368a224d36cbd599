/*
 * Splits a command line into words in one pass from left to right, each branch consuming a blank,
 * an escape, a whole quoted run or one plain character. Neighbouring runs extend the same word
 * until an unquoted blank or the end closes it, so a"b c"d gives the single word ab cd.
 */
#include "tables/shell_words.h"

namespace quorlin {

namespace {

bool is_blank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool escapes_in_double_quotes(QChar c) {
    return c == u'$' || c == u'`' || c == u'"' || c == u'\\' || c == u'\n';
}

}  // namespace

std::optional<QStringList> split_shell_words(const QString& command) {
    QStringList words;
    QString word;
    bool in_word = false;  // a word has begun, perhaps as an empty pair of quotes
    const qsizetype n = command.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = command.at(i);
        if (is_blank(c)) {
            if (in_word) {
                words.append(word);
                word.clear();
                in_word = false;
            }
            ++i;
        } else if (c == u'\\') {
            if (i + 1 >= n) {
                return std::nullopt;
            }
            // A backslash before a line break adds nothing and leaves in_word alone, so it neither
            // begins nor ends a word.
            if (command.at(i + 1) != u'\n') {
                word.append(command.at(i + 1));
                in_word = true;
            }
            i += 2;
        } else if (c == u'\'') {
            const qsizetype end = command.indexOf(u'\'', i + 1);
            if (end < 0) {
                return std::nullopt;
            }
            word.append(QStringView(command).sliced(i + 1, end - i - 1));
            // Set even when nothing was appended, so that '' yields an empty word.
            in_word = true;
            i = end + 1;
        } else if (c == u'"') {
            in_word = true;
            ++i;
            for (;;) {
                if (i >= n) {
                    return std::nullopt;
                }
                const QChar d = command.at(i);
                if (d == u'"') {
                    ++i;
                    break;
                }
                // Before any other character the backslash is kept as text: "\a" gives both
                // characters.
                if (d == u'\\' && i + 1 < n && escapes_in_double_quotes(command.at(i + 1))) {
                    if (command.at(i + 1) != u'\n') {
                        word.append(command.at(i + 1));
                    }
                    i += 2;
                } else {
                    word.append(d);
                    ++i;
                }
            }
        } else {
            word.append(c);
            in_word = true;
            ++i;
        }
    }
    // The last word may have no blank after it to close it.
    if (in_word) {
        words.append(word);
    }
    return words;
}

}  // namespace quorlin
