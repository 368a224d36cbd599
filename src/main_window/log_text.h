#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include "main_window/line_offsets.h"

#include <functional>
#include <utility>
#include <vector>

namespace quorlin {

// The text of the log box, without the box: its lines, the line break after each, and where each
// line starts as a character offset. It knows nothing of fonts, pixels, the caret or the
// selection; the box keeps those and asks it for lines, positions and offsets.
//
// Each line is one string of a plain list, so appending a line costs about as much as storing
// it. Every line break that comes in (CR LF, a lone CR, a lone LF) ends a line and is kept as it
// came, so text() gives back what went in; U+2028 and U+2029 are characters like any other.
// Offsets count one character for every line break, as assistive technology and input methods
// count them, and are found in O(log n) either way.
class LogText {
public:
    // A place in the text: a line, and a character offset within it.
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    // An empty text: one empty line.
    LogText();

    // Appends text at the very end.
    void append(QStringView text);
    // The same for line followed by CR LF; a line without breaks of its own, appended after a
    // line break, is stored as it is, without a copy.
    void append_line(const QString& line);
    // Back to one empty line.
    void clear();
    // Puts text in at the position and gives the position just past it. The break that ended the
    // position's line ends the last line put in.
    Position insert(Position at, QStringView text);
    // Takes out the text from one position to a later one. Lines joined lose their breaks but the
    // last one's, which ends the joined line.
    void remove(Position from, Position to);

    qsizetype line_count() const { return static_cast<qsizetype>(lines_.size()); }
    const QString& line(qsizetype index) const { return lines_[static_cast<std::size_t>(index)]; }
    // The line break after the line as it came: CR LF, a lone CR or a lone LF; nothing after the
    // last line.
    QStringView break_after(qsizetype index) const;
    // The end of the text.
    Position end() const { return Position{line_count() - 1, lines_.back().size()}; }
    // The nearest position in the text: the line and then the column kept within bounds.
    Position clamped(Position position) const;

    // The whole text, every line break as it came.
    QString text() const;
    // The whole text, each line break written as line_end.
    QString text(QStringView line_end) const;
    // What text() gives, handed to sink in pieces, in order: each line and the break after it.
    void write_text(const std::function<void(QStringView)>& sink) const;
    // The text from one position to a later one, LF between lines.
    QString text_between(Position from, Position to) const;

    // Character offsets into text(u"\n"), and back: O(log n). An offset past the end is the end.
    qsizetype offset_of(Position position) const;
    Position position_of(qsizetype offset) const;
    // The length of text(u"\n"), without building it.
    qsizetype character_count() const { return offsets_.start_of(offsets_.count()) - 1; }

    // The text as assistive technology counts it: one LF for every line break.
    static QString with_lf_breaks(QStringView text);

private:
    // The breaks of the lines from `from` on move by `by` lines, as lines are added or removed.
    void shift_breaks(qsizetype from, qsizetype by);
    void note_break(qsizetype line, QStringView line_break);

    std::vector<QString> lines_{QString()};  // never empty: an empty text has one empty line
    LineOffsets offsets_;                    // where each line starts, for offsets
    // The lines whose break is a lone CR or LF, in line order, with that character; every other
    // line but the last ends in CR LF.
    std::vector<std::pair<qsizetype, QChar>> lone_breaks_;
};

}  // namespace quorlin
