#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

namespace quorlin {

// Where each line of a text starts, counted in characters with one character for every line
// break, as assistive technology and input methods count them. A line's start is found from its
// index, and the line from an offset, in O(log n); a line that grows or shrinks, and a line added
// at the end, cost O(log n) too. Only lines added or removed in the middle rebuild the whole in
// O(n), as moving the lines themselves already does.
//
// It holds sums only, not the text: the caller tells it every change of a line's length.
class LineOffsets {
public:
    // Starts over with count lines of the given lengths.
    void reset(qsizetype count, const std::function<qsizetype(qsizetype)>& length_of);
    // A line of the given length after the last one.
    void push_back(qsizetype length);
    // Keeps the first count lines only.
    void truncate(qsizetype count);
    // The line at index now has the given length.
    void set_length(qsizetype index, qsizetype length);

    qsizetype count() const { return static_cast<qsizetype>(tree_.size()); }
    // The offset at which the line starts; count() gives the offset past the last break.
    qsizetype start_of(qsizetype index) const;
    // The line that holds offset: the last line that starts at or before it.
    qsizetype line_at(qsizetype offset) const;

private:
    // A Fenwick tree over the lines' lengths plus one: tree_[i - 1] sums the lines
    // (i - lowbit(i), i], counted from 1.
    std::vector<qsizetype> tree_;
};

}  // namespace quorlin
