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

void LogText::append(QStringView text) {
    split_lines(text, [this](QStringView piece, QStringView line_break) {
        lines_.back().append(piece);
        if (!line_break.isEmpty()) {
            const qsizetype last = line_count() - 1;
            note_break(last, line_break);
            offsets_.set_length(last, lines_.back().size());
            lines_.emplace_back();
            offsets_.push_back(0);
        }
    });
    offsets_.set_length(line_count() - 1, lines_.back().size());
}

void LogText::append_line(const QString& line) {
    if (lines_.back().isEmpty() && std::none_of(line.begin(), line.end(), is_break)) {
        lines_.back() = line;
        offsets_.set_length(line_count() - 1, line.size());
        lines_.emplace_back();
        offsets_.push_back(0);
        return;
    }
    append(QString(line + QStringLiteral("\r\n")));
}

void LogText::clear() {
    lines_.assign(1, QString());
    offsets_.reset(1, [](qsizetype) { return qsizetype{0}; });
    lone_breaks_.clear();
}

LogText::Position LogText::insert(Position at, QStringView text) {
    at = clamped(at);
    const qsizetype first = at.line;
    const bool at_last_line = first == line_count() - 1;
    QString& current = lines_[static_cast<std::size_t>(first)];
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
    Position after{first, current.size()};
    if (more > 0) {
        const auto place = lines_.begin() + first + 1;
        lines_.insert(place, std::make_move_iterator(added.begin() + 1),
                      std::make_move_iterator(added.end()));
        after = Position{first + more, lines_[static_cast<std::size_t>(first + more)].size()};
        // The break that ended the position's line now ends the last line put in.
        shift_breaks(first, more);
        for (qsizetype k = 0; k < more; ++k) {
            note_break(first + k, breaks[static_cast<std::size_t>(k)]);
        }
    }
    lines_[static_cast<std::size_t>(after.line)] += tail;
    if (more == 0) {
        offsets_.set_length(first, line(first).size());
    } else if (at_last_line) {
        offsets_.set_length(first, line(first).size());
        for (qsizetype k = 1; k <= more; ++k) {
            offsets_.push_back(line(first + k).size());
        }
    } else {
        offsets_.reset(line_count(), [this](qsizetype i) { return line(i).size(); });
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
        lines_[static_cast<std::size_t>(from.line)].remove(from.column, to.column - from.column);
        offsets_.set_length(from.line, line(from.line).size());
        return;
    }
    const bool to_last_line = to.line == line_count() - 1;
    QString& first = lines_[static_cast<std::size_t>(from.line)];
    first.truncate(from.column);
    first += QStringView(line(to.line)).mid(to.column);
    lines_.erase(lines_.begin() + from.line + 1, lines_.begin() + to.line + 1);
    // The breaks of the joined lines go; the break of the last one ends the first.
    std::erase_if(lone_breaks_, [&](const std::pair<qsizetype, QChar>& entry) {
        return entry.first >= from.line && entry.first < to.line;
    });
    shift_breaks(to.line, from.line - to.line);
    if (to_last_line) {
        offsets_.truncate(line_count());
        offsets_.set_length(from.line, line(from.line).size());
    } else {
        offsets_.reset(line_count(), [this](qsizetype i) { return line(i).size(); });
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

void LogText::note_break(qsizetype index, QStringView line_break) {
    if (line_break.size() != 1) {
        return;
    }
    const auto at = std::lower_bound(lone_breaks_.begin(), lone_breaks_.end(), index, line_before);
    lone_breaks_.insert(at, {index, line_break[0]});
}

void LogText::shift_breaks(qsizetype from, qsizetype by) {
    for (auto& entry : lone_breaks_) {
        if (entry.first >= from) {
            entry.first += by;
        }
    }
}

LogText::Position LogText::clamped(Position position) const {
    position.line = std::clamp<qsizetype>(position.line, 0, line_count() - 1);
    position.column = std::clamp<qsizetype>(position.column, 0, line(position.line).size());
    return position;
}

QString LogText::text() const {
    qsizetype size = 0;
    for (const QString& line : lines_) {
        size += line.size() + 2;
    }
    QString text;
    text.reserve(size);
    auto lone = lone_breaks_.begin();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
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
    qsizetype size = 0;
    for (const QString& line : lines_) {
        size += line.size() + line_end.size();
    }
    QString text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            text += line_end;
        }
        text += lines_[i];
    }
    return text;
}

void LogText::write_text(const std::function<void(QStringView)>& sink) const {
    // What text() gives, handed over a line and a break at a time, so that no second copy of a
    // long log is made.
    auto lone = lone_breaks_.begin();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        sink(lines_[i]);
        if (i + 1 == lines_.size()) {
            break;
        }
        if (lone != lone_breaks_.end() && lone->first == static_cast<qsizetype>(i)) {
            sink(QStringView(&lone->second, 1));
            ++lone;
        } else {
            sink(u"\r\n");
        }
    }
}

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
    return Position{index, std::min(offset - offsets_.start_of(index), line(index).size())};
}

}  // namespace quorlin
