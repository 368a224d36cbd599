#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include "main_window/line_offsets.h"

#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorlin {

// Text held elsewhere, a line of it given by its number, that a LogText refers to rather than
// copies: a line of the log may be such a line followed by a tail, and costs the log two numbers.
// The text of a number must stay the same while the source lives.
class LineSource {
public:
    // A line's text in two pieces, one after the other.
    struct Pieces {
        QStringView first;
        QStringView second;
        qsizetype size() const { return first.size() + second.size(); }
    };

    virtual ~LineSource() = default;
    virtual Pieces pieces(std::uint32_t number) const = 0;
};

// The text of the log box, without the box: its lines, the line break after each, and where each
// line starts as a character offset. It knows nothing of fonts, pixels, the caret or the
// selection; the box keeps those and asks it for lines, positions and offsets.
//
// Each line is one string of a plain list, so appending a line costs about as much as storing
// it; a line of a LineSource followed by a tail costs a few bytes, the source and the tail held
// once for all the lines that use them. Whatever reads the text sees the same text either way, and
// a line the user edits becomes a string of its own. Every line break that comes in (CR LF, a lone
// CR, a lone LF) ends a line and is kept as it came, so text() gives back what went in; U+2028 and
// U+2029 are characters like any other. Offsets count one character for every line break, as
// assistive technology and input methods count them, and are found in O(log n) either way.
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
    // The same for the line of source numbered number, followed by tail, which it keeps as two
    // numbers. Neither may hold a line break.
    void append_line(const std::shared_ptr<const LineSource>& source, std::uint32_t number,
                     const QString& tail);
    // Back to one empty line.
    void clear();
    // Puts text in at the position and gives the position just past it. The break that ended the
    // position's line ends the last line put in.
    Position insert(Position at, QStringView text);
    // Takes out the text from one position to a later one. Lines joined lose their breaks but the
    // last one's, which ends the joined line.
    void remove(Position from, Position to);

    qsizetype line_count() const { return static_cast<qsizetype>(lines_.size()); }
    // The line's text, without its break.
    QString line(qsizetype index) const;
    // Its length, without building it.
    qsizetype line_size(qsizetype index) const;
    // The line break after the line as it came: CR LF, a lone CR or a lone LF; nothing after the
    // last line.
    QStringView break_after(qsizetype index) const;
    // The end of the text.
    Position end() const { return Position{line_count() - 1, line_size(line_count() - 1)}; }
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
    // A line: a string of its own (source 0), or line `index` of sources_[source - 1] followed by
    // tails_[tail].
    struct Line {
        std::uint32_t index = kNoString;  // of strings_, or kNoString for an empty line
        std::uint16_t source = 0;
        std::uint16_t tail = 0;
    };
    static constexpr std::uint32_t kNoString = 0xffffffffU;
    // The pieces of the line, handed to sink in order.
    template <typename Sink>
    void put_line(qsizetype index, Sink&& sink) const;
    // The line's string, which it owns from now on, to be changed.
    QString& own(qsizetype index);
    Line owning(QString text);
    // Lets go of what the lines from `from` to `to` (past the last) own.
    void release(qsizetype from, qsizetype to);

    // The breaks of the lines from `from` on move by `by` lines, as lines are added or removed.
    void shift_breaks(qsizetype from, qsizetype by);
    void note_break(qsizetype line, QStringView line_break);

    std::vector<Line> lines_{Line{}};  // never empty: an empty text has one empty line
    std::vector<QString> strings_;     // the lines' own strings; released ones are empty
    std::vector<std::uint32_t> free_strings_;
    std::vector<std::shared_ptr<const LineSource>> sources_;
    std::vector<QString> tails_;
    QHash<QString, std::uint16_t> tail_numbers_;
    LineOffsets offsets_;  // where each line starts, for offsets
    // The lines whose break is a lone CR or LF, in line order, with that character; every other
    // line but the last ends in CR LF.
    std::vector<std::pair<qsizetype, QChar>> lone_breaks_;
};

}  // namespace quorlin
