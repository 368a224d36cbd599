#pragma once

#include "engine/path_list.h"
#include "engine/path_store.h"
#include "engine/slot_list.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quorlin {

// Where the sizes of an entry begin. A size never holds an "&", so the separators of the sizes
// are the last `sizes` "&" of the entry (at most two), the rightmost first, and the path is all
// before the last one found, whatever "&" it holds. found is fewer where the entry holds fewer.
struct SizeSeparators {
    qsizetype at[2] = {-1, -1};
    int found = 0;
};
SizeSeparators size_separators(QStringView entry, int sizes);

// A result table: a list of table entries indexed from 0, where slot 0 always holds the empty
// string and is never an entry. The entries are slots 1 to last(), so last() is the number of
// entries; an entry never changes once it has its slot.
//
// An entry the run makes is kept as a reference to its path in the path list's store and its
// sizes, not as text: the text (path, "&", size, and "&" and the second size in the tables of
// pairs) is built when a slot is asked for. Any other entry is kept as the text it was given.
class ResultTable {
public:
    qsizetype last() const { return static_cast<qsizetype>(rows_.size()); }
    bool empty() const { return rows_.empty(); }

    // Slot i, 0 <= i <= last().
    QString at(qsizetype i) const;
    QString operator[](qsizetype i) const { return at(i); }
    // Appends the text of slot i, 1 <= i <= last(), to text.
    void append_to(qsizetype i, QString& text) const;

    // Slot i's entry as the pieces its text is made of, 1 <= i <= last(), for a reader that
    // composes the text itself: either the kept text, or the path and its one or two sizes.
    // Valid until the table changes; only reads, so several threads may ask at once.
    struct Parts {
        QStringView text;  // the kept text; empty for an entry of a path
        PathStore::Pieces path;
        qint64 first;
        qint64 second;
        bool is_text;
        bool has_second;
    };
    Parts parts(qsizetype i) const;

    // Grows the table by one slot at its end holding a copy of entry.
    void append(const QString& entry);
    // The same for the entry of slot `slot` of paths with one size, or with two.
    void append(const PathList& paths, qsizetype slot, qint64 size);
    void append(const PathList& paths, qsizetype slot, qint64 first_size, qint64 second_size);
    void reserve(qsizetype n) { rows_.reserve(static_cast<std::size_t>(n)); }
    // Drops the entries whose slot drop(i) names, the others keeping their order: the only change
    // to an entry after it has its slot, made when an action moves a path to another table.
    template <typename Drop>
    void remove_if(Drop drop) {
        std::vector<Row> kept;
        kept.reserve(rows_.size());
        for (std::size_t at = 0; at < rows_.size(); ++at) {
            if (!drop(static_cast<qsizetype>(at) + 1)) {
                kept.push_back(rows_[at]);
            }
        }
        rows_ = std::move(kept);
    }

    // Iteration over the entries only (slots 1 to last()).
    SlotIterator<ResultTable> begin() const { return {this, 1}; }
    SlotIterator<ResultTable> end() const { return {this, last() + 1}; }

private:
    static constexpr qint64 kNoSize = std::numeric_limits<qint64>::min();
    static constexpr std::uint32_t kText = 0;  // the row's index is one of texts_

    struct Row {
        qint64 first;
        qint64 second;         // kNoSize in the tables of one side
        std::uint32_t source;  // kText, or 1 + the index of the path's store in stores_
        std::uint32_t index;   // of the text, or the path's slot in its store
    };

    void append_path(const PathList& paths, qsizetype slot, qint64 first, qint64 second);

    std::vector<Row> rows_;  // slot i is rows_[i - 1]
    std::vector<QString> texts_;
    std::vector<std::shared_ptr<const PathStore>> stores_;
};

}  // namespace quorlin
