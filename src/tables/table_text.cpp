#include "tables/table_text.h"

#include "tables/ordered_pieces.h"

#include <algorithm>

namespace quorlin {

namespace {

// Entries composed in one piece: some hundred kilobytes, so that a piece is worth a helper and a
// few of them in hand cost little memory.
constexpr qsizetype kPieceEntries = 4096;

void append_entries(ExportText& out, const ResultTable& table, int sizes, qsizetype from,
                    qsizetype to) {
    for (qsizetype i = from; i <= to; ++i) {
        out.append_entry_line(table.parts(i), sizes);
    }
}

}  // namespace

void append_table_text(ExportText& out, const ResultTable& table, TableKind kind) {
    const int sizes = entry_field_count(kind) - 1;
    if (table.empty()) {
        out.append(u"No entries.");
        return;
    }
    const qsizetype n = table.last();
    if (n <= kPieceEntries) {
        append_entries(out, table, sizes, 1, n);
        return;
    }
    OrderedPieces pieces(out);
    for (qsizetype from = 1; from <= n; from += kPieceEntries) {
        const qsizetype to = std::min(n, from + kPieceEntries - 1);
        pieces.add([&table, sizes, from, to](ExportText& piece) {
            append_entries(piece, table, sizes, from, to);
        });
    }
    pieces.finish();
}

QByteArray table_text(const ResultTable& table, TableKind kind) {
    ExportText out;
    append_table_text(out, table, kind);
    return out.take();
}

}  // namespace quorlin
