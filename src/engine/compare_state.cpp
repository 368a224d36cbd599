/*
 * Finds the table of a kind and the kind of a table, writes entries as text, appends them and
 * resets the whole record. One switch holds the mapping, and both the const lookup and the reverse
 * search go through it. Entries are appended as ready text or as a path list's slot with its
 * sizes.
 */
#include "engine/compare_state.h"

#include "engine/decimal.h"

#include <utility>

namespace quorlin {

ResultTable& CompareState::table(TableKind kind) {
    switch (kind) {
        case TableKind::OnlyLeft:
            return only_left;
        case TableKind::OnlyRight:
            return only_right;
        case TableKind::Identical:
            return identical;
        case TableKind::ContentOnly:
            return content_diff;
        case TableKind::SizeAndContent:
            break;
    }
    return size_diff;
}

const ResultTable& CompareState::table(TableKind kind) const {
    return const_cast<CompareState*>(this)->table(kind);
}

TableKind CompareState::kind_of(const ResultTable& t) const {
    for (int k = 0; k < kTableKindCount; ++k) {
        // Compares addresses, not contents: a copy of a table matches none and yields
        // SizeAndContent.
        if (&table(static_cast<TableKind>(k)) == &t) {
            return static_cast<TableKind>(k);
        }
    }
    return TableKind::SizeAndContent;
}

namespace {

// The entry in one string, sized once: the run builds one for every path.
QString entry(const QString& path, qint64 first_size, const qint64* second_size) {
    QString text;
    // Room for two sizes, each an "&" and at most 20 characters (a minus sign and 19 digits): 2 *
    // 21 = 42.
    text.reserve(path.size() + 42);
    text += path;
    text += u'&';
    append_decimal(text, first_size);
    // Null, not zero, means no second size: "a" with sizes 5 and 0 gives "a&5&0".
    if (second_size != nullptr) {
        text += u'&';
        append_decimal(text, *second_size);
    }
    return text;
}

}  // namespace

QString table_entry(const QString& path, qint64 size) {
    return entry(path, size, nullptr);
}

QString table_entry(const QString& path, qint64 left_size, qint64 right_size) {
    return entry(path, left_size, &right_size);
}

void add_entry(const QString& entry, ResultTable& table) {
    table.append(entry);
}

void add_entry(const PathList& paths, qsizetype slot, qint64 size, ResultTable& table) {
    table.append(paths, slot, size);
}

void add_entry(const PathList& paths, qsizetype slot, qint64 left_size, qint64 right_size,
               ResultTable& table) {
    table.append(paths, slot, left_size, right_size);
}

void reset_state(CompareState& state) {
    // A fresh record, so that a field added later is reset too; only the file system handle and
    // the generation carry over.
    CompareState fresh;
    fresh.file_system = state.file_system;
    fresh.generation = state.generation + 1;
    // Must come last, as it overwrites the old generation; the tables keep their addresses and
    // only their contents change.
    state = std::move(fresh);
}

}  // namespace quorlin
