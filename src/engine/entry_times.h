#pragma once

#include <QtGlobal>

#include <cstddef>
#include <limits>
#include <vector>

namespace quorlin {

// The modification times the probes saw for the entries of one result table, kept beside the sizes
// the table holds: what an action checks a file against before it touches it. Entry i's times are
// at index i - 1; an entry added without times (or past the end) has kUnknown for both.
class EntryTimes {
public:
    static constexpr qint64 kUnknown = std::numeric_limits<qint64>::min();

    struct Times {
        qint64 first = kUnknown;   // the file of a table of one side, or the left file of a pair
        qint64 second = kUnknown;  // the right file of a pair
    };

    // The times of entry `entry` (from 1), appended in the order of the table's entries.
    void set(qsizetype entry, Times times) {
        const auto at = static_cast<std::size_t>(entry - 1);
        if (times_.size() <= at) {
            times_.resize(at + 1);
        }
        times_[at] = times;
    }
    Times at(qsizetype entry) const {
        const auto at = static_cast<std::size_t>(entry - 1);
        return entry >= 1 && at < times_.size() ? times_[at] : Times{};
    }
    // Drops the times of the entries whose slot `keep` says false, as the table drops them.
    template <typename Keep>
    void keep_if(qsizetype last, Keep keep) {
        std::vector<Times> kept;
        kept.reserve(static_cast<std::size_t>(last));
        for (qsizetype i = 1; i <= last; ++i) {
            if (keep(i)) {
                kept.push_back(at(i));
            }
        }
        times_ = std::move(kept);
    }
    void clear() { times_.clear(); }

private:
    std::vector<Times> times_;
};

}  // namespace quorlin
