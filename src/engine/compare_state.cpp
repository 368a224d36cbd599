#include "engine/compare_state.h"

#include "engine/decimal.h"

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

namespace {

// The entry in one string, sized once: the run builds one for every path.
QString entry(const QString& path, qint64 first_size, const qint64* second_size) {
    QString text;
    text.reserve(path.size() + 42);
    text += path;
    text += u'&';
    append_decimal(text, first_size);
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

void reset_state(CompareState& state) {
    state.left_root.clear();
    state.right_root.clear();
    state.left_files = PathList();
    state.right_files = PathList();
    state.identical = ResultTable();
    state.only_left = ResultTable();
    state.only_right = ResultTable();
    state.content_diff = ResultTable();
    state.size_diff = ResultTable();
    state.examined = 0;
    state.n_same = 0;
    state.n_different = 0;
    state.n_only_left = 0;
    state.n_only_right = 0;
    state.root_len = 0;
    state.export_mask = -1;
    state.running = false;
    state.paused = false;
    state.stop_requested = false;
    state.pause_notice = true;
    ++state.generation;
}

}  // namespace quorlin
