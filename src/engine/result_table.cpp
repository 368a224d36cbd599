/*
 * Keeps table entries as small rows and builds their text only when a slot is read. A row points
 * either at a kept text or at a path, by store and slot, with its sizes; readers branch on which
 * it is. Rows refer to texts and stores by index, so both lists only grow, and shared ownership
 * keeps the stores alive. size_separators works the other way, finding the sizes in a finished
 * text.
 */
#include "engine/result_table.h"

#include <algorithm>

#include "engine/decimal.h"

#include <charconv>

namespace quorlin {

QString ResultTable::at(qsizetype i) const {
    // Slot 0 has no row, and i - 1 would wrap to a huge index.
    if (i == 0) {
        return QString();
    }
    const Row& row = rows_[static_cast<std::size_t>(i - 1)];
    if (row.source == kText) {
        return texts_[row.index];
    }
    // Sized exactly: the viewer keeps a string of every entry it shows.
    char first[24];
    char second[24];
    const qsizetype first_size = std::to_chars(first, first + sizeof first, row.first).ptr - first;
    // -1 marks a missing second size. A path of 3 characters with sizes 10 and 200 reserves 3 + 1
    // + 2 + 1 + 3 = 10, and with 10 alone 6.
    const qsizetype second_size =
        row.second == kNoSize
            ? -1
            : std::to_chars(second, second + sizeof second, row.second).ptr - second;
    const PathStore::Pieces path = stores_[row.source - 1]->pieces(row.index);
    QString text;
    text.reserve(path.size() + 1 + first_size + (second_size < 0 ? 0 : 1 + second_size));
    text += path.folder;
    text += path.name;
    text += u'&';
    text += QLatin1StringView(first, first_size);
    if (second_size >= 0) {
        text += u'&';
        text += QLatin1StringView(second, second_size);
    }
    return text;
}

void ResultTable::append_to(qsizetype i, QString& text) const {
    const Row& row = rows_[static_cast<std::size_t>(i - 1)];
    if (row.source == kText) {
        text += texts_[row.index];
        return;
    }
    const PathStore::Pieces path = stores_[row.source - 1]->pieces(row.index);
    // Two sizes of at most 20 digits each and their separators.
    text.reserve(text.size() + path.size() + 42);
    text += path.folder;
    text += path.name;
    text += u'&';
    append_decimal(text, row.first);
    if (row.second != kNoSize) {
        text += u'&';
        append_decimal(text, row.second);
    }
}

ResultTable::Parts ResultTable::parts(qsizetype i) const {
    const Row& row = rows_[static_cast<std::size_t>(i - 1)];
    Parts parts{};
    if (row.source == kText) {
        parts.text = texts_[row.index];
        parts.is_text = true;
        return parts;
    }
    parts.path = stores_[row.source - 1]->pieces(row.index);
    parts.first = row.first;
    parts.second = row.second;
    parts.has_second = row.second != kNoSize;
    return parts;
}

void ResultTable::append(const QString& entry) {
    // The index is read before the text is added, so it is the place the text is about to take.
    rows_.push_back(Row{0, kNoSize, kText, static_cast<std::uint32_t>(texts_.size())});
    texts_.push_back(entry);
}

void ResultTable::append(const PathList& paths, qsizetype slot, qint64 size) {
    append_path(paths, slot, size, kNoSize);
}

void ResultTable::append(const PathList& paths, qsizetype slot, qint64 first_size,
                         qint64 second_size) {
    append_path(paths, slot, first_size, second_size);
}

void ResultTable::append_path(const PathList& paths, qsizetype slot, qint64 first, qint64 second) {
    const std::shared_ptr<const PathStore>& store = paths.store();
    if (slot == 0 || !store) {
        // Slot 0 holds the empty path in every list.
        QString text = QStringLiteral("&");
        append_decimal(text, first);
        if (second != kNoSize) {
            text += u'&';
            append_decimal(text, second);
        }
        return append(text);
    }
    // A table refers to one store or two: the last one used is nearly always the one.
    std::size_t source = stores_.size();
    // Ends one above the index of the matching store, or at 0 when there is none. 0 is also kText,
    // so a path's row must never keep it.
    while (source > 0 && stores_[source - 1] != store) {
        --source;
    }
    if (source == 0) {
        stores_.push_back(store);
        source = stores_.size();
    }
    rows_.push_back(
        Row{first, second, static_cast<std::uint32_t>(source), static_cast<std::uint32_t>(slot)});
}

SizeSeparators size_separators(QStringView entry, int sizes) {
    SizeSeparators separators;
    // In "a&b&10&20" with sizes 2, at becomes 6, then 3, which leaves the path "a&b". An "&" found
    // at 0 must end the loop: lastIndexOf takes a start of -1 as the last character and would
    // search the entry again.
    for (qsizetype end = entry.size(); separators.found < std::min(sizes, 2) && end > 0;) {
        end = entry.lastIndexOf(u'&', end - 1);
        if (end < 0) {
            break;
        }
        separators.at[separators.found++] = end;
    }
    return separators;
}

}  // namespace quorlin
