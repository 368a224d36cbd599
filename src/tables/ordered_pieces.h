#pragma once

#include "engine/file_pool.h"
#include "tables/export_text.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <vector>

namespace quorlin {

// Pieces of an export's text composed by the helpers of file_pool(), each into bytes of its own,
// and handed on to the text in the order they were added. At most a few pieces are in hand at a
// time, so the memory stays bounded whatever the text's length. Without helpers, each piece is
// composed straight into the text.
//
// What a piece reads must not change until finish() has returned: the export runs to its end
// before anything else does.
class OrderedPieces {
public:
    // Composes one piece into the text it is given.
    using Compose = std::function<void(ExportText&)>;

    explicit OrderedPieces(ExportText& out);
    ~OrderedPieces();
    OrderedPieces(const OrderedPieces&) = delete;
    OrderedPieces& operator=(const OrderedPieces&) = delete;

    // Nothing more is composed once the text's sink has refused some of it.
    void add(Compose compose);
    // Hands on every piece added so far.
    void finish();

private:
    void hand_on_first();

    ExportText& out_;
    std::size_t ahead_;
    std::deque<PoolTask<QByteArray>> pending_;
    std::vector<QByteArray> spare_;
};

}  // namespace quorlin
