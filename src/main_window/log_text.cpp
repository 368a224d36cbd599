/*
 * Keeps a log's text as an editable list of lines: a line either owns a string in strings_ or
 * names a LineSource, a number in it and a shared tail, from which its text is put together when
 * read. Edits turn the lines whose text they change into owned ones through own(), while whole
 * lines added at the end can stay references. Each change must leave lines_, the lengths in
 * offsets_ and lone_breaks_ in step; the last records, in line order, just the breaks that are not
 * CR LF. Offsets count one character for each break, whichever it is.
 */
#include "main_window/log_text.h"

#include <algorithm>
#include <iterator>

namespace quorlin {

namespace {

bool is_break(QChar c) {
    return c == u'\n' || c == u'\r';
}

// The length of the line break at text[i], or 0 when there is none.
qsizetype break_length(QStringView text, qsizetype i) {
    if (!is_break(text[i])) {
        return 0;
    }
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
}

// Calls on_line(piece, line_break) for each piece of text between line breaks, with the break
// that follows it; the last piece has an empty break.
template <typename F>
void split_lines(QStringView text, F&& on_line) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = break_length(text, i);
        if (length == 0) {
            continue;
        }
        on_line(text.mid(start, i - start), text.mid(i, length));
        // Steps over the LF of a CR LF, which would otherwise count as a second break. In
        // "ab\r\ncd" the break is at 2, i becomes 3 and start 4, which leaves "cd" as the last
        // piece.
        i += length - 1;
        start = i + 1;
    }
    on_line(text.mid(start), QStringView());
}

bool line_before(const std::pair<qsizetype, QChar>& entry, qsizetype line) {
    return entry.first < line;
}

}  // namespace

LogText::LogText() {
    offsets_.push_back(0);
}

// Hands over the text unjoined. An empty line may give no call at all, and a piece may be empty,
// so a sink must cope with both.
template <typename Sink>
void LogText::put_line(qsizetype index, Sink&& sink) const {
    const Line& l = lines_[static_cast<std::size_t>(index)];
    if (l.source == 0) {
        if (l.index != kNoString) {
            sink(QStringView(strings_[l.index]));
        }
        return;
    }
    const LineSource::Pieces pieces = sources_[l.source - 1]->pieces(l.index);
    sink(pieces.first);
    sink(pieces.second);
    sink(QStringView(tails_[l.tail]));
}

QString LogText::line(qsizetype index) const {
    const Line& l = lines_[static_cast<std::size_t>(index)];
    if (l.source == 0) {
        return l.index == kNoString ? QString() : strings_[l.index];
    }
    QString text;
    text.reserve(line_size(index));
    put_line(index, [&text](QStringView piece) { text += piece; });
    return text;
}

qsizetype LogText::line_size(qsizetype index) const {
    const Line& l = lines_[static_cast<std::size_t>(index)];
    if (l.source == 0) {
        return l.index == kNoString ? 0 : strings_[l.index].size();
    }
    return sources_[l.source - 1]->pieces(l.index).size() + tails_[l.tail].size();
}

// Reuses a slot given back by release() before adding a new one. Empty text gets no slot, so blank
// lines cost no string.
LogText::Line LogText::owning(QString text) {
    if (text.isEmpty()) {
        return Line{};
    }
    std::uint32_t index = 0;
    if (free_strings_.empty()) {
        index = static_cast<std::uint32_t>(strings_.size());
        strings_.push_back(std::move(text));
    } else {
        index = free_strings_.back();
        free_strings_.pop_back();
        strings_[index] = std::move(text);
    }
    return Line{index, 0, 0};
}

// Makes the line changeable in place; one read from a source is first copied out in full. The
// reference points into strings_, so finish with it before adding another string, and set the new
// length in offsets_ afterwards.
QString& LogText::own(qsizetype index) {
    Line& l = lines_[static_cast<std::size_t>(index)];
    if (l.source != 0 || l.index == kNoString) {
        QString text = line(index);
        // An empty string of its own, so that the line has one to change.
        const auto number = static_cast<std::uint32_t>(
            free_strings_.empty() ? strings_.size() : free_strings_.back());
        if (free_strings_.empty()) {
            strings_.emplace_back();
        } else {
            free_strings_.pop_back();
        }
        strings_[number] = std::move(text);
        l = Line{number, 0, 0};
    }
    return strings_[l.index];
}

// The other slots keep their numbers, since lines hold them. The released lines still name their
// slots, so the caller must overwrite or erase them next, or two lines could end up sharing one
// string.
void LogText::release(qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i) {
        const Line& l = lines_[static_cast<std::size_t>(i)];
        if (l.source == 0 && l.index != kNoString) {
            strings_[l.index] = QString();
            free_strings_.push_back(l.index);
        }
    }
}

QString LogText::with_lf_breaks(QStringView text) {
    QString out;
    out.reserve(text.size());
    split_lines(text, [&out](QStringView piece, QStringView line_break) {
        out += piece;
        if (!line_break.isEmpty()) {
            out += u'\n';
        }
    });
    return out;
}

// The first piece continues the last line, and each break closes that line and opens an empty one
// for the next piece. The final piece has no break to settle its length, so that is done after the
// split.
void LogText::append(QStringView text) {
    split_lines(text, [this](QStringView piece, QStringView line_break) {
        if (!piece.isEmpty()) {
            own(line_count() - 1).append(piece);
        }
        if (!line_break.isEmpty()) {
            const qsizetype last = line_count() - 1;
            note_break(last, line_break);
            offsets_.set_length(last, line_size(last));
            lines_.emplace_back();
            offsets_.push_back(0);
        }
    });
    offsets_.set_length(line_count() - 1, line_size(line_count() - 1));
}

void LogText::append_line(const QString& line) {
    // Only an empty last line can take the text over whole, and only if it has no break to split
    // at. Nothing is noted in lone_breaks_, because a line without an entry there ends in CR LF.
    if (line_size(line_count() - 1) == 0 && std::none_of(line.begin(), line.end(), is_break)) {
        // A line of length 0 may still hold a slot, for instance after remove() emptied it, and
        // overwriting the line would lose that slot.
        release(line_count() - 1, line_count());
        lines_.back() = owning(line);
        offsets_.set_length(line_count() - 1, line.size());
        lines_.emplace_back();
        offsets_.push_back(0);
        return;
    }
    append(QString(line + QStringLiteral("\r\n")));
}

// A line kept as a reference is not searched for breaks, so the pieces and the tail must make up a
// single line. Its length is taken once, so the source must go on giving the same pieces for
// number.
void LogText::append_line(const std::shared_ptr<const LineSource>& source, std::uint32_t number,
                          const QString& tail) {
    // The source and the tail are found among those kept, the last one first: a run logs its
    // lines from one source with a handful of tails.
    std::size_t kept_source = sources_.size();
    while (kept_source > 0 && sources_[kept_source - 1] != source) {
        --kept_source;
    }
    // kept_source counts from 1, as 0 in a Line means an owned string, and must fit in 16 bits.
    // Once 65535 sources are kept, lines from a new one are stored as plain text below.
    if (kept_source == 0 && sources_.size() < 0xffff) {
        sources_.push_back(source);
        kept_source = sources_.size();
    }
    auto tail_number = tail_numbers_.constFind(tail);
    if (tail_number == tail_numbers_.constEnd() && tails_.size() < 0xffff) {
        tails_.push_back(tail);
        tail_number = tail_numbers_.insert(tail, static_cast<std::uint16_t>(tails_.size() - 1));
    }
    const qsizetype last = line_count() - 1;
    if (kept_source == 0 || tail_number == tail_numbers_.constEnd() || line_size(last) != 0) {
        const LineSource::Pieces pieces = source->pieces(number);
        QString text;
        text.reserve(pieces.size() + tail.size());
        text += pieces.first;
        text += pieces.second;
        text += tail;
        append_line(text);
        return;
    }
    release(last, last + 1);
    lines_.back() = Line{number, static_cast<std::uint16_t>(kept_source), *tail_number};
    offsets_.set_length(last, line_size(last));
    lines_.emplace_back();
    offsets_.push_back(0);
}

void LogText::clear() {
    lines_.assign(1, Line{});
    strings_.clear();
    free_strings_.clear();
    sources_.clear();
    tails_.clear();
    tail_numbers_.clear();
    offsets_.reset(1, [](qsizetype) { return qsizetype{0}; });
    lone_breaks_.clear();
}

// Cuts the line at the column and puts the part cut off behind the last piece. Inserting "x\ny"
// into "abcd" at column 2 gives "abx" and "ycd", and returns column 1 of the second line, the end
// of the inserted text.
LogText::Position LogText::insert(Position at, QStringView text) {
    at = clamped(at);
    const qsizetype first = at.line;
    const bool at_last_line = first == line_count() - 1;
    QString& current = own(first);
    const QString tail = current.mid(at.column);
    current.truncate(at.column);
    std::vector<QString> added;
    std::vector<QStringView> breaks;
    split_lines(text, [&](QStringView piece, QStringView line_break) {
        added.push_back(piece.toString());
        if (!line_break.isEmpty()) {
            breaks.push_back(line_break);
        }
    });
    current += added.front();
    const auto more = static_cast<qsizetype>(added.size()) - 1;
    // Measured before owning() adds strings, which may move the one current refers to.
    Position after{first, current.size()};
    if (more > 0) {
        std::vector<Line> owned;
        owned.reserve(added.size() - 1);
        for (auto piece = added.begin() + 1; piece != added.end(); ++piece) {
            owned.push_back(owning(std::move(*piece)));
        }
        lines_.insert(lines_.begin() + first + 1, owned.begin(), owned.end());
        after = Position{first + more, line_size(first + more)};
        // The break that ended the position's line now ends the last line put in.
        shift_breaks(first, more);
        for (qsizetype k = 0; k < more; ++k) {
            note_break(first + k, breaks[static_cast<std::size_t>(k)]);
        }
    }
    if (!tail.isEmpty()) {
        own(after.line) += tail;
    }
    // At the end of the log the sums can be extended line by line; lines put in the middle
    // renumber those after them, so the sums are built anew.
    if (more == 0) {
        offsets_.set_length(first, line_size(first));
    } else if (at_last_line) {
        offsets_.set_length(first, line_size(first));
        for (qsizetype k = 1; k <= more; ++k) {
            offsets_.push_back(line_size(first + k));
        }
    } else {
        offsets_.reset(line_count(), [this](qsizetype i) { return line_size(i); });
    }
    return after;
}

void LogText::remove(Position from, Position to) {
    from = clamped(from);
    to = clamped(to);
    if (to <= from) {
        return;
    }
    if (from.line == to.line) {
        own(from.line).remove(from.column, to.column - from.column);
        offsets_.set_length(from.line, line_size(from.line));
        return;
    }
    const bool to_last_line = to.line == line_count() - 1;
    const QString last = line(to.line);
    QString& first = own(from.line);
    first.truncate(from.column);
    first += QStringView(last).mid(to.column);
    release(from.line + 1, to.line + 1);
    lines_.erase(lines_.begin() + from.line + 1, lines_.begin() + to.line + 1);
    // The breaks of the joined lines go; the break of the last one ends the first.
    std::erase_if(lone_breaks_, [&](const std::pair<qsizetype, QChar>& entry) {
        return entry.first >= from.line && entry.first < to.line;
    });
    shift_breaks(to.line, from.line - to.line);
    if (to_last_line) {
        offsets_.truncate(line_count());
        offsets_.set_length(from.line, line_size(from.line));
    } else {
        offsets_.reset(line_count(), [this](qsizetype i) { return line_size(i); });
    }
}

QStringView LogText::break_after(qsizetype index) const {
    if (index < 0 || index >= line_count() - 1) {
        return {};
    }
    const auto found =
        std::lower_bound(lone_breaks_.begin(), lone_breaks_.end(), index, line_before);
    if (found != lone_breaks_.end() && found->first == index) {
        return found->second == u'\r' ? QStringView(u"\r") : QStringView(u"\n");
    }
    return u"\r\n";
}

// The line must not have an entry yet. text() and write_text() walk the entries alongside the
// lines, so a second one for the same line would never be passed and would hold up those after it.
void LogText::note_break(qsizetype index, QStringView line_break) {
    if (line_break.size() != 1) {
        return;
    }
    const auto at = std::lower_bound(lone_breaks_.begin(), lone_breaks_.end(), index, line_before);
    lone_breaks_.insert(at, {index, line_break[0]});
}

// With a negative by, entries for the lines passed over must be gone already, or the order would
// break.
void LogText::shift_breaks(qsizetype from, qsizetype by) {
    for (auto& entry : lone_breaks_) {
        if (entry.first >= from) {
            entry.first += by;
        }
    }
}

LogText::Position LogText::clamped(Position position) const {
    position.line = std::clamp<qsizetype>(position.line, 0, line_count() - 1);
    position.column = std::clamp<qsizetype>(position.column, 0, line_size(position.line));
    return position;
}

QString LogText::text() const {
    const qsizetype size = character_count() + line_count() - 1;
    QString text;
    text.reserve(size);
    const auto add = [&text](QStringView piece) { text += piece; };
    auto lone = lone_breaks_.begin();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        put_line(static_cast<qsizetype>(i), add);
        if (i + 1 == lines_.size()) {
            break;
        }
        if (lone != lone_breaks_.end() && lone->first == static_cast<qsizetype>(i)) {
            text += lone->second;
            ++lone;
        } else {
            text += u"\r\n";
        }
    }
    return text;
}

QString LogText::text(QStringView line_end) const {
    // Swaps the one character counted per break for the length of line_end: three lines of 4
    // characters count 14, and an empty line_end gives 14 - 2 * 1 = 12.
    const qsizetype size = character_count() - (line_count() - 1) * (1 - line_end.size());
    QString text;
    text.reserve(size);
    const auto add = [&text](QStringView piece) { text += piece; };
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            text += line_end;
        }
        put_line(static_cast<qsizetype>(i), add);
    }
    return text;
}

void LogText::write_text(const std::function<void(QStringView)>& sink) const {
    // What text() gives, handed over a line and a break at a time, so that no second copy of a
    // long log is made.
    auto lone = lone_breaks_.begin();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        put_line(static_cast<qsizetype>(i), [&sink](QStringView piece) {
            if (!piece.isEmpty()) {
                sink(piece);
            }
        });
        if (i + 1 == lines_.size()) {
            break;
        }
        if (lone != lone_breaks_.end() && lone->first == static_cast<qsizetype>(i)) {
            // The view points into lone_breaks_, so the sink must use it before returning and must
            // not change the log.
            sink(QStringView(&lone->second, 1));
            ++lone;
        } else {
            sink(u"\r\n");
        }
    }
}

// Joins with LF whatever the real breaks are, so the length matches the difference of the two
// offsets. The positions are not clamped here and must name existing lines.
QString LogText::text_between(Position from, Position to) const {
    if (to <= from) {
        return {};
    }
    if (from.line == to.line) {
        return line(from.line).mid(from.column, to.column - from.column);
    }
    QString text = line(from.line).mid(from.column);
    for (qsizetype i = from.line + 1; i < to.line; ++i) {
        text += u'\n';
        text += line(i);
    }
    text += u'\n';
    text += line(to.line).left(to.column);
    return text;
}

qsizetype LogText::offset_of(Position position) const {
    const qsizetype index = std::clamp<qsizetype>(position.line, 0, line_count() - 1);
    return offsets_.start_of(index) + position.column;
}

LogText::Position LogText::position_of(qsizetype offset) const {
    offset = std::max<qsizetype>(offset, 0);
    if (offset >= character_count()) {
        return end();
    }
    const qsizetype index = offsets_.line_at(offset);
    return Position{index, std::min(offset - offsets_.start_of(index), line_size(index))};
}

}  // namespace quorlin
