#pragma once

#include <QString>

#include <vector>

namespace quorlin {

// A growable list of strings indexed from 0, where slot 0 always holds the empty string and is
// never an entry. The entries are slots 1 to last(), so last() is the number of entries. An entry
// never moves once it has its slot. There is no size limit.
class SlotList {
public:
    SlotList() : slots_(1) {}

    // The last slot number, which is also the number of entries.
    qsizetype last() const { return static_cast<qsizetype>(slots_.size()) - 1; }
    bool empty() const { return slots_.size() == 1; }

    // Slot i, 0 <= i <= last().
    const QString& at(qsizetype i) const { return slots_[static_cast<std::size_t>(i)]; }
    const QString& operator[](qsizetype i) const { return at(i); }

    // Grows the list by one slot at its end holding a copy of text.
    void append(const QString& text) { slots_.push_back(text); }
    void append(QString&& text) { slots_.push_back(std::move(text)); }

    void reserve(qsizetype n) { slots_.reserve(static_cast<std::size_t>(n) + 1); }

    // Iteration over the entries only (slots 1 to last()).
    auto begin() const { return slots_.begin() + 1; }
    auto end() const { return slots_.end(); }

private:
    std::vector<QString> slots_;
};

// A PathList holds relative paths; a ResultTable holds table entries. Both have one shape.
using PathList = SlotList;
using ResultTable = SlotList;

}  // namespace quorlin
