#include "main_window/line_offsets.h"

#include <algorithm>
#include <bit>

namespace quorlin {

namespace {

qsizetype lowbit(qsizetype i) {
    return i & -i;
}

}  // namespace

void LineOffsets::reset(qsizetype count, const std::function<qsizetype(qsizetype)>& length_of) {
    tree_.assign(static_cast<std::size_t>(count), 0);
    // Each node takes its own line, then hands its sum on to its parent: O(n) in all.
    for (qsizetype i = 1; i <= count; ++i) {
        tree_[static_cast<std::size_t>(i - 1)] += length_of(i - 1) + 1;
        const qsizetype parent = i + lowbit(i);
        if (parent <= count) {
            tree_[static_cast<std::size_t>(parent - 1)] += tree_[static_cast<std::size_t>(i - 1)];
        }
    }
}

void LineOffsets::push_back(qsizetype length) {
    const qsizetype i = count() + 1;
    // The new node sums its own line and the lines (i - lowbit(i), i - 1].
    tree_.push_back(length + 1 + start_of(i - 1) - start_of(i - lowbit(i)));
}

void LineOffsets::truncate(qsizetype count) {
    // A node sums only lines at or before its own, so the nodes of the lines kept stay right.
    tree_.resize(static_cast<std::size_t>(std::clamp<qsizetype>(count, 0, this->count())));
}

void LineOffsets::set_length(qsizetype index, qsizetype length) {
    const qsizetype delta = length + 1 - (start_of(index + 1) - start_of(index));
    if (delta == 0) {
        return;
    }
    for (qsizetype i = index + 1; i <= count(); i += lowbit(i)) {
        tree_[static_cast<std::size_t>(i - 1)] += delta;
    }
}

qsizetype LineOffsets::start_of(qsizetype index) const {
    qsizetype sum = 0;
    for (qsizetype i = std::min(index, count()); i > 0; i -= lowbit(i)) {
        sum += tree_[static_cast<std::size_t>(i - 1)];
    }
    return sum;
}

qsizetype LineOffsets::line_at(qsizetype offset) const {
    // The most lines whose sum stays at or below offset, found from the highest bit down.
    qsizetype taken = 0;
    qsizetype left = offset;
    const auto n = static_cast<std::size_t>(count());
    for (std::size_t step = n == 0 ? 0 : std::bit_floor(n); step > 0; step >>= 1) {
        const std::size_t next = static_cast<std::size_t>(taken) + step;
        if (next <= n && tree_[next - 1] <= left) {
            taken = static_cast<qsizetype>(next);
            left -= tree_[next - 1];
        }
    }
    return std::clamp<qsizetype>(taken, 0, std::max<qsizetype>(count() - 1, 0));
}

}  // namespace quorlin
