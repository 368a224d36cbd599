#include "tables/ordered_pieces.h"

namespace quorlin {

namespace {

// What a piece is sized for at first: a piece that needs more grows its own bytes.
constexpr qsizetype kPieceBytes = qsizetype{1} << 19;

}  // namespace

OrderedPieces::OrderedPieces(ExportText& out)
    : out_(out), ahead_(static_cast<std::size_t>(file_pool_threads()) + 2) {}

OrderedPieces::~OrderedPieces() {
    finish();
}

void OrderedPieces::add(Compose compose) {
    if (out_.failed()) {
        return;
    }
    if (file_pool_threads() == 0) {
        compose(out_);
        return;
    }
    if (pending_.size() >= ahead_) {
        hand_on_first();
    }
    QByteArray buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    } else {
        // Made here, not by a helper: memory that a helper's own heap gave would stay with that
        // heap once freed, out of reach of the rest of the program.
        buffer.resize(kPieceBytes);
    }
    pending_.emplace_back([compose = std::move(compose), buffer = std::move(buffer)]() mutable {
        ExportText piece(std::move(buffer));
        compose(piece);
        return piece.take();
    });
    pending_.back().start();
}

void OrderedPieces::hand_on_first() {
    QByteArray bytes = pending_.front().take();
    pending_.pop_front();
    out_.append_bytes(bytes.constData(), bytes.size());
    spare_.push_back(std::move(bytes));
}

void OrderedPieces::finish() {
    while (!pending_.empty()) {
        hand_on_first();
    }
}

}  // namespace quorlin
