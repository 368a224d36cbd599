#pragma once

#include "engine/entry_times.h"
#include "engine/path_list.h"
#include "engine/result_table.h"
#include "platform/file_system.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace quorlin {

// The five result tables, in the order of the table selector's items. A table's bit in the export
// mask is 1 << kind.
enum class TableKind : int {
    OnlyLeft = 0,
    OnlyRight = 1,
    Identical = 2,
    ContentOnly = 3,
    SizeAndContent = 4,
};

inline constexpr int kTableKindCount = 5;

inline constexpr int mask_bit(TableKind kind) {
    return 1 << static_cast<int>(kind);
}

// The fields of an entry of the table whose path holds no "&": path and one size in the tables of
// one side, path and both sizes in the three tables of pairs.
inline constexpr int entry_field_count(TableKind kind) {
    return kind == TableKind::OnlyLeft || kind == TableKind::OnlyRight ? 2 : 3;
}

// The table entry of a path that one side only has: the path, "&" and the size in plain decimal.
// Nothing is escaped: a size never holds an "&", so the readers take the sizes from the entry's
// right end and the path keeps any "&" of its own.
QString table_entry(const QString& path, qint64 size);
// The table entry of a pair: the path, "&", the left size, "&" and the right size.
QString table_entry(const QString& path, qint64 left_size, qint64 right_size);

// A path the run logged as unreadable and left out of every table.
struct UnreadPath {
    enum class Kind {
        Folder,  // a folder that exists but could not be listed: nothing below it is compared
        Pair,    // a pair that could not be read ("cannot be read; the pair is left out.")
        Gone,    // a left file that no longer existed when its turn came
    };
    Kind kind = Kind::Pair;
    bool right_side = false;  // the folder is in the right tree; pairs and gone files are left
    QString full_path;        // for a pair, the left file's full path
};

// The one record of a comparison. It lives as long as the program and is cleared only as a whole,
// by reset_state(). Only the user-interface thread touches it; the helpers of a run only call
// file_system. Counters and sizes are 64-bit, so no tree is too large to count.
struct CompareState {
    qsizetype root_len = 0;
    QString left_root;
    QString right_root;
    PathList left_files;
    PathList right_files;
    ResultTable identical;
    ResultTable only_left;
    ResultTable only_right;
    ResultTable content_diff;
    ResultTable size_diff;
    // The modification times of each table's entries, by TableKind, beside the sizes the tables
    // keep.
    std::array<EntryTimes, kTableKindCount> entry_times;
    FileSystem file_system;  // never touched by reset_state()
    qint64 examined = 0;
    qint64 n_same = 0;
    qint64 n_different = 0;
    qint64 n_only_left = 0;
    qint64 n_only_right = 0;
    // In the order the run logged them.
    std::vector<UnreadPath> unread;
    bool paused = false;
    bool stop_requested = false;
    bool running = false;
    bool pause_notice = true;
    std::int16_t export_mask = -1;  // 0 to 31 after Ok in the options dialog, -1 for cancelled

    // Bumped by every reset_state(), so that a run waiting in a yield can tell that the state it
    // was filling has been cleared (and perhaps refilled by a newer run) under it.
    std::uint64_t generation = 0;
    // Bumped whenever entries leave the tables or move within them (an action on rows, between
    // runs), so that a view that holds entry numbers can tell that they no longer name its paths.
    std::uint64_t revision = 0;

    ResultTable& table(TableKind kind);
    const ResultTable& table(TableKind kind) const;
    EntryTimes& times(TableKind kind) { return entry_times[static_cast<std::size_t>(kind)]; }
    const EntryTimes& times(TableKind kind) const {
        return entry_times[static_cast<std::size_t>(kind)];
    }
    // The kind of one of the five tables.
    TableKind kind_of(const ResultTable& table) const;
};

// Appends a copy of entry as the table's new last slot.
void add_entry(const QString& entry, ResultTable& table);
// The same for the entry of slot `slot` of paths, as table_entry() writes it, kept as a reference
// to the path and its sizes.
void add_entry(const PathList& paths, qsizetype slot, qint64 size, ResultTable& table);
void add_entry(const PathList& paths, qsizetype slot, qint64 left_size, qint64 right_size,
               ResultTable& table);

// Puts every field but file_system back into its value after reset.
void reset_state(CompareState& state);

}  // namespace quorlin
