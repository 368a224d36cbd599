#pragma once

#include <QString>

#include <cstddef>
#include <iterator>

namespace quorlin {

// Iteration over the entries of a list of slots (slots 1 to last()), for lists that build the text
// of a slot when it is asked for: dereferencing gives the slot's text by value.
template <typename List>
class SlotIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = QString;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = QString;

    SlotIterator() = default;
    SlotIterator(const List* list, qsizetype slot) : list_(list), slot_(slot) {}

    QString operator*() const { return list_->at(slot_); }
    SlotIterator& operator++() {
        ++slot_;
        return *this;
    }
    SlotIterator operator++(int) {
        SlotIterator before = *this;
        ++slot_;
        return before;
    }
    friend bool operator==(const SlotIterator& a, const SlotIterator& b) {
        return a.slot_ == b.slot_ && a.list_ == b.list_;
    }

private:
    const List* list_ = nullptr;
    qsizetype slot_ = 0;
};

}  // namespace quorlin
