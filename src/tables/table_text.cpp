#include "tables/table_text.h"

#include "engine/file_pool.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace quorlin {

namespace {

// Entries composed in one piece: some hundred kilobytes, so that a piece is worth a helper and a
// few of them in hand cost little memory.
constexpr qsizetype kPieceEntries = 4096;

void append_entries(ExportText& out, const ResultTable& table, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i <= to; ++i) {
        out.append_entry_line(table.parts(i));
    }
}

}  // namespace

void append_table_text(ExportText& out, const ResultTable& table) {
    if (table.empty()) {
        out.append(u"No entries.");
        return;
    }
    const qsizetype n = table.last();
    const int helpers = file_pool_threads();
    if (helpers == 0 || n <= kPieceEntries) {
        append_entries(out, table, 1, n);
        return;
    }
    // The helpers compose the next pieces, each into bytes of its own, while this thread hands
    // the finished ones on in table order. Nothing changes the table meanwhile: the export runs
    // to its end before anything else does. At most `ahead` pieces are in hand at a time, so the
    // memory stays bounded whatever the table's size.
    const std::size_t ahead = static_cast<std::size_t>(helpers) + 2;
    std::deque<PoolTask<QByteArray>> pieces;
    std::vector<QByteArray> spare;
    qsizetype next = 1;
    const auto start_piece = [&] {
        const qsizetype from = next;
        const qsizetype to = std::min(n, from + kPieceEntries - 1);
        next = to + 1;
        QByteArray buffer;
        if (!spare.empty()) {
            buffer = std::move(spare.back());
            spare.pop_back();
        } else {
            // Made here, not by a helper: memory that a helper's own heap gave would stay with
            // that heap once freed, out of reach of the rest of the program.
            buffer.resize(kPieceEntries * 128);
        }
        pieces.emplace_back([&table, from, to, buffer = std::move(buffer)]() mutable {
            ExportText piece(std::move(buffer));
            append_entries(piece, table, from, to);
            return piece.take();
        });
        pieces.back().start();
    };
    while (next <= n && pieces.size() < ahead) {
        start_piece();
    }
    while (!pieces.empty()) {
        QByteArray bytes = pieces.front().take();
        pieces.pop_front();
        if (next <= n && !out.failed()) {
            start_piece();
        }
        out.append_bytes(bytes.constData(), bytes.size());
        spare.push_back(std::move(bytes));
    }
}

QByteArray table_text(const ResultTable& table) {
    ExportText out;
    append_table_text(out, table);
    return out.take();
}

}  // namespace quorlin
