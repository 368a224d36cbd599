#include "actions/row_actions.h"

#include "actions/file_actions.h"
#include "engine/entry_times.h"
#include "engine/result_table.h"
#include "platform/file_system.h"
#include "platform/shown_text.h"
#include "platform/system_calls.h"

#include <QLocale>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

namespace quorlin {

namespace {

constexpr int kPathsShown = 10;
// True while an action goes on: only the main thread acts on rows.
bool action_going_on = false;
constexpr qint64 kBlock = 1 << 20;
// Flushes of a batch made at once: enough for one commit of the journal to serve many files
// while each waits for the disk.
constexpr std::size_t kFlushesAtOnce = 64;

// A row as the action sees it: its path and what the run saw of each side.
struct Row {
    ActedRow at;
    QString path;
    SeenFile left;
    SeenFile right;
};

// Where each batch of copies ends in the rows: at most kBatch files, and no more than half the
// handles the process may hold, as each copy holds its source and its new file open until it is in
// place, and the batch the folders on their ways (counted for each copy, though copies of one
// folder share them).
std::vector<std::size_t> copy_batch_ends(const std::vector<Row>& rows) {
    constexpr std::size_t kBatch = 256;
    const long limit = system_calls().open_files_limit();
    const qint64 budget = limit > 0 ? std::max<qint64>(limit / 2, 1) : 256;
    std::vector<std::size_t> ends;
    qint64 held = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The root and a folder for every separator but the first, the source and the copy.
        const qint64 handles = rows[i].path.count(u'\\') + 2;
        if (count > 0 && (count == kBatch || held + handles > budget)) {
            ends.push_back(i);
            held = 0;
            count = 0;
        }
        held += handles;
        ++count;
    }
    ends.push_back(rows.size());
    return ends;
}

Row row_of(const CompareState& state, const ActedRow& acted) {
    Row row{acted, {}, {}, {}};
    const QString entry = state.table(acted.table).at(acted.entry);
    const int sizes = entry_field_count(acted.table) - 1;
    const SizeSeparators separators = size_separators(entry, sizes);
    if (separators.found != sizes) {
        return row;
    }
    row.path = entry.left(separators.at[separators.found - 1]);
    const qint64 first = entry
                             .mid(separators.at[sizes - 1] + 1,
                                  sizes == 2 ? separators.at[0] - separators.at[1] - 1 : -1)
                             .toLongLong();
    const EntryTimes::Times times = state.times(acted.table).at(acted.entry);
    switch (acted.table) {
        case TableKind::OnlyLeft:
            row.left = {true, first, times.first};
            break;
        case TableKind::OnlyRight:
            row.right = {true, first, times.first};
            break;
        default:
            row.left = {true, first, times.first};
            row.right = {true, entry.mid(separators.at[0] + 1).toLongLong(), times.second};
            break;
    }
    return row;
}

bool copies(RowAction action) {
    return action == RowAction::CopyToRight || action == RowAction::CopyToLeft;
}
bool to_right(RowAction action) {
    return action == RowAction::CopyToRight || action == RowAction::TrashRight;
}
// The file an action reads (a copy's source) or removes.
const SeenFile& acted_file(const Row& row, RowAction action) {
    return action == RowAction::CopyToRight || action == RowAction::TrashLeft ? row.left
                                                                              : row.right;
}

// Whether the row has anything to do for the action: a copy needs a source and a target that is
// not already the same, a move to the trash a file on its side.
bool applies(const Row& row, RowAction action) {
    if (row.path.isEmpty()) {
        return false;
    }
    if (action == RowAction::CompareAgain) {
        return true;
    }
    if (copies(action) && row.at.table == TableKind::Identical) {
        return false;
    }
    return acted_file(row, action).exists;
}

QString side_text(bool right) {
    return right ? QStringLiteral("right") : QStringLiteral("left");
}

QString count_text(qsizetype n) {
    return n == 1 ? QStringLiteral("1 file") : QString::number(n) + QStringLiteral(" files");
}

QString bytes_text(qint64 bytes) {
    return QLocale::system().toString(bytes) +
           (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

// The confirmation's text: what will happen, with counts and bytes, and the first paths.
QString plan_text(RowAction action, const std::vector<Row>& rows) {
    const QString side = side_text(to_right(action));
    qsizetype copied = 0;
    qsizetype replaced = 0;
    qint64 copied_bytes = 0;
    qint64 replaced_bytes = 0;
    for (const Row& row : rows) {
        const bool target = to_right(action) ? row.right.exists : row.left.exists;
        if (copies(action) && !target) {
            ++copied;
            copied_bytes += acted_file(row, action).size;
        } else {
            ++replaced;
            replaced_bytes += acted_file(row, action).size;
        }
    }
    QString text;
    if (copies(action)) {
        if (copied > 0) {
            text += QStringLiteral("Copy %1 to the %2 (%3).\n")
                        .arg(count_text(copied), side, bytes_text(copied_bytes));
        }
        if (replaced > 0) {
            text += QStringLiteral("Replace %1 on the %2 (%3); the old versions go to the trash.\n")
                        .arg(count_text(replaced), side, bytes_text(replaced_bytes));
        }
    } else {
        text += QStringLiteral("Move %1 to the trash from the %2 (%3).\n")
                    .arg(count_text(replaced), side, bytes_text(replaced_bytes));
    }
    text += u'\n';
    for (std::size_t i = 0; i < rows.size() && i < kPathsShown; ++i) {
        text += shown_text(rows[i].path) + u'\n';
    }
    if (rows.size() > kPathsShown) {
        text += QStringLiteral("and %1 more\n").arg(rows.size() - kPathsShown);
    }
    return text + QStringLiteral("\nGo on?");
}

QString done_line(RowAction action, const Row& row, const FileResult& result) {
    const QString path = shown_text(row.path);
    const QString side = side_text(to_right(action));
    if (!copies(action)) {
        return path + QStringLiteral(" moved to the trash from the ") + side + u'.';
    }
    return path +
           (result.replaced ? QStringLiteral(" replaced on the ")
                            : QStringLiteral(" copied to the ")) +
           side + u'.';
}

QString failed_line(RowAction action, const Row& row, const FileResult& result) {
    const QString path = shown_text(row.path);
    if (result.outcome == FileOutcome::Changed) {
        return path + QStringLiteral(" changed since it was compared; it is left as it is.");
    }
    const QString side = side_text(to_right(action));
    QString what;
    if (!copies(action)) {
        what = QStringLiteral(" could not be moved to the trash from the ") + side;
    } else if (to_right(action) ? row.right.exists : row.left.exists) {
        what = QStringLiteral(" could not be replaced on the ") + side;
    } else {
        what = QStringLiteral(" could not be copied to the ") + side;
    }
    return path + what + QStringLiteral(": ") + reason_text(result) + u'.';
}

// Both files' bytes alike, read through the file system layer; nullopt where either cannot be
// read.
std::optional<bool> same_bytes(const FileSystem& fs, const QString& left, const QString& right) {
    FileSystem::Reader a = fs.open_for_read(left);
    FileSystem::Reader b = fs.open_for_read(right);
    if (!a.is_open() || !b.is_open()) {
        return std::nullopt;
    }
    if (a.length() != b.length()) {
        return false;
    }
    const qint64 block = std::clamp<qint64>(a.length(), 1, kBlock);
    const auto size = static_cast<std::size_t>(block);
    auto x = std::make_unique_for_overwrite<char[]>(size);
    auto y = std::make_unique_for_overwrite<char[]>(size);
    for (;;) {
        const qint64 n = a.read(x.get(), block);
        const qint64 m = b.read(y.get(), block);
        if (n < 0 || m < 0) {
            return std::nullopt;
        }
        if (n != m || std::memcmp(x.get(), y.get(), static_cast<std::size_t>(n)) != 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
    }
}

qint64& counter(CompareState& state, TableKind kind) {
    switch (kind) {
        case TableKind::OnlyLeft:
            return state.n_only_left;
        case TableKind::OnlyRight:
            return state.n_only_right;
        case TableKind::Identical:
            return state.n_same;
        default:
            return state.n_different;
    }
}

// What a path is on both sides now, probed as a run would: its table, with the status of each
// side, or none where neither side has it; unreadable where the pair cannot be compared.
struct Probe {
    std::optional<TableKind> kind;
    std::optional<FileSystem::Status> left;
    std::optional<FileSystem::Status> right;
    bool unreadable = false;
};

Probe probe(const FileSystem& fs, const QString& left_root, const QString& right_root,
            const QString& path) {
    const QString left_path = left_root + path;
    const QString right_path = right_root + path;
    Probe p;
    p.left = fs.status(left_path);
    p.right = fs.status(right_path);
    const bool on_left = p.left && p.left->is_file;
    const bool on_right = p.right && p.right->is_file;
    if (on_left && on_right) {
        if (p.left->size != p.right->size) {
            p.kind = TableKind::SizeAndContent;
        } else {
            const std::optional<bool> same = same_bytes(fs, left_path, right_path);
            if (!same) {
                p.unreadable = true;
                return p;
            }
            p.kind = *same ? TableKind::Identical : TableKind::ContentOnly;
        }
    } else if (on_right) {
        p.kind = TableKind::OnlyRight;
    } else if (on_left) {
        p.kind = TableKind::OnlyLeft;
    }
    return p;
}

// Gives the path its entry in its table now, with its times and its counter; a path neither
// side has, or that cannot be read, is in no table.
void table_again(ActionContext& ctx, const QString& path, const Probe& p) {
    CompareState& state = ctx.state;
    if (p.unreadable) {
        ctx.update_log(shown_text(path) + QStringLiteral(" cannot be read; the pair is left out."));
        return;
    }
    if (!p.kind) {
        return;
    }
    const TableKind kind = *p.kind;
    ResultTable& table = state.table(kind);
    const bool on_left = p.left && p.left->is_file;
    const bool on_right = p.right && p.right->is_file;
    if (on_left && on_right) {
        table.append(table_entry(path, p.left->size, p.right->size));
        state.times(kind).set(table.last(), {p.left->modified, p.right->modified});
    } else {
        const FileSystem::Status& one = on_left ? *p.left : *p.right;
        table.append(table_entry(path, one.size));
        state.times(kind).set(table.last(), {one.modified, EntryTimes::kUnknown});
    }
    ++counter(state, kind);
}

}  // namespace

bool act_on_rows(ActionContext& ctx, RowAction action, const std::vector<ActedRow>& acted) {
    CompareState& state = ctx.state;
    if (state.running) {
        ctx.ui.message_box(QStringLiteral("Files cannot be acted on while a comparison runs."),
                           MessageButtons::Ok, MessageIcon::Information, QString());
        return false;
    }
    // An action asked for from the window while another one pumps would move the rows that one
    // still holds by their places in the tables.
    if (action_going_on) {
        ctx.ui.message_box(QStringLiteral("Files cannot be acted on while another action goes on."),
                           MessageButtons::Ok, MessageIcon::Information, QString());
        return false;
    }
    action_going_on = true;
    const struct ActionEnds {
        ~ActionEnds() { action_going_on = false; }
    } action_ends;
    std::vector<Row> rows;
    std::set<std::pair<int, qsizetype>> taken;
    for (const ActedRow& a : acted) {
        if (a.entry < 1 || a.entry > state.table(a.table).last() ||
            !taken.insert({static_cast<int>(a.table), a.entry}).second) {
            continue;
        }
        Row row = row_of(state, a);
        if (applies(row, action)) {
            rows.push_back(std::move(row));
        }
    }
    if (rows.empty()) {
        return false;
    }

    if (action != RowAction::CompareAgain) {
        const bool removes =
            !copies(action) || std::any_of(rows.begin(), rows.end(), [action](const Row& row) {
                return to_right(action) ? row.right.exists : row.left.exists;
            });
        const MessageResult answer = ctx.ui.message_box(
            plan_text(action, rows),
            removes ? MessageButtons::OkCancelDefaultCancel : MessageButtons::OkCancel,
            MessageIcon::None, QString());
        if (answer != MessageResult::Ok) {
            return false;
        }
    }

    const std::uint64_t generation = state.generation;
    qint64 total = 0;
    for (const Row& row : rows) {
        total += copies(action) ? 2 * acted_file(row, action).size : 0;
    }
    std::vector<Row> acted_rows;
    // The new state of each row acted on, where a helper probed it already.
    std::vector<std::optional<Probe>> probes;
    if (action == RowAction::CompareAgain) {
        acted_rows = rows;
    } else {
        // Several files at once on helpers of the action's own, which only make the system calls
        // of their files; this thread alone logs, in the rows' order, and pumps meanwhile. Copies
        // go in batches: the batch's files are written, then all of them flushed at once, so that
        // one commit of the file system's journal serves many; each flushing helper then compares
        // its file with the source and puts it in place while the others still wait for the
        // disk. Writes wait while a batch flushes, as they would only hold up its commits.
        const QString from = to_right(action) ? state.left_root : state.right_root;
        const QString to = to_right(action) ? state.right_root : state.left_root;
        Trash trash(ctx.trash_home);
        std::atomic<bool> stop{false};
        std::atomic<qint64> done{0};
        std::vector<FileResult> results(rows.size());
        std::vector<std::optional<Probe>> probed(rows.size());
        std::vector<char> ready(rows.size(), 0);
        std::mutex mutex;
        std::condition_variable finished;
        const std::size_t writers = std::min<std::size_t>(
            rows.size(), static_cast<std::size_t>(std::clamp(QThread::idealThreadCount(), 1, 8)));
        const std::vector<std::size_t> ends =
            copies(action) ? copy_batch_ends(rows) : std::vector<std::size_t>{rows.size()};
        std::size_t batch = ends.front();
        for (std::size_t k = 1; k < ends.size(); ++k) {
            batch = std::max(batch, ends[k] - ends[k - 1]);
        }
        const std::size_t helpers =
            copies(action) ? std::min(batch, std::max(writers, kFlushesAtOnce)) : writers;
        // A batch's copies, and how each of them ended before it was finished.
        std::vector<PendingCopy> pending(copies(action) ? batch : 0);
        std::vector<std::optional<FileResult>> early(pending.size());
        // The rows of the batch at hand, its step (the copies written, or flushed and finished),
        // and the next row of the step to take.
        enum class Step { Write, Flush };
        std::size_t begin = 0;
        std::size_t batch_at = 0;
        std::size_t end = ends.front();
        Step step = Step::Write;
        std::atomic<std::size_t> next{0};
        // The target folders of each batch, each opened or made once for its copies. They are
        // all made here, so that the step between two batches, which may not fail, only lets
        // the last batch's go.
        std::vector<TargetFolders> batch_folders;
        batch_folders.reserve(ends.size());
        for (std::size_t k = 0; k < ends.size(); ++k) {
            batch_folders.emplace_back(to);
        }
        const auto next_step = [&]() noexcept {
            if (step == Step::Write && copies(action)) {
                step = Step::Flush;
            } else {
                step = Step::Write;
                batch_folders[batch_at] = TargetFolders();
                begin = end;
                batch_at = std::min(batch_at + 1, ends.size() - 1);
                end = ends[batch_at];
            }
            next = begin;
        };
        // The helpers meet at the end of each step: as many as started, which they wait to know.
        std::optional<std::barrier<decltype(next_step)>> step_done;
        std::atomic<bool> counted{false};
        // A file acted on is probed again on its helper, for the tables.
        // A copy put in place tells its two files' versions itself: it has just compared them
        // byte for byte and holds both.
        const auto publish = [&](std::size_t i, const FileResult& result,
                                 const std::optional<PendingCopy::Placed>& placed = std::nullopt) {
            std::optional<Probe> p;
            if (placed) {
                p = Probe{TableKind::Identical, to_right(action) ? placed->source : placed->copy,
                          to_right(action) ? placed->copy : placed->source};
            } else if (result.outcome != FileOutcome::Cancelled) {
                p = probe(state.file_system, to_right(action) ? from : to,
                          to_right(action) ? to : from, rows[i].path);
            }
            const std::lock_guard lock(mutex);
            probed[i] = p;
            results[i] = result;
            ready[i] = 1;
            finished.notify_all();
        };
        auto work = [&](std::size_t helper) {
            ActionHooks hooks;
            hooks.progress = [&done](qint64 bytes) { done += bytes; };
            hooks.cancelled = [&stop] { return stop.load(); };
            counted.wait(false);
            while (begin < rows.size()) {
                if (step == Step::Flush || helper < writers) {
                    for (std::size_t i = next++; i < end; i = next++) {
                        const Row& row = rows[i];
                        PendingCopy* copy = copies(action) ? &pending[i - begin] : nullptr;
                        if (step == Step::Write && copy == nullptr) {
                            publish(
                                i, stop ? FileResult{FileOutcome::Cancelled}
                                        : trash_file(to, row.path, acted_file(row, action), trash));
                        } else if (step == Step::Write) {
                            early[i - begin].reset();
                            if (stop) {
                                early[i - begin] = FileResult{FileOutcome::Cancelled};
                                continue;
                            }
                            *copy = PendingCopy::write(
                                from, batch_folders[batch_at], row.path, acted_file(row, action),
                                to_right(action) ? row.right : row.left, hooks);
                            if (copy->result().outcome != FileOutcome::Done) {
                                early[i - begin] = copy->result();
                            }
                        } else {
                            FileResult result{FileOutcome::Cancelled};
                            std::optional<PendingCopy::Placed> placed;
                            if (early[i - begin]) {
                                result = *early[i - begin];
                            } else if (!stop) {
                                result = copy->finish(trash, hooks);
                                placed = copy->placed();
                            }
                            *copy = PendingCopy();  // a copy not put in place leaves nothing
                            publish(i, result, placed);
                        }
                    }
                }
                step_done->arrive_and_wait();
            }
        };
        std::vector<std::thread> threads;
        threads.reserve(helpers);
        for (std::size_t k = 0; k < helpers; ++k) {
            try {
                threads.emplace_back(work, k);
            } catch (const std::system_error& error) {
                // The system has no more threads to give (a limit of the user's, say): the helpers
                // that started do the work; where none started, no file is touched and every row
                // tells why.
                if (threads.empty()) {
                    const std::lock_guard lock(mutex);
                    std::fill(results.begin(), results.end(),
                              FileResult{FileOutcome::Failed, error.code().value()});
                    std::fill(ready.begin(), ready.end(), 1);
                }
                break;
            }
        }
        step_done.emplace(static_cast<std::ptrdiff_t>(std::max<std::size_t>(threads.size(), 1)),
                          next_step);
        counted = true;
        counted.notify_all();
        bool reset = false;
        // Shows the bytes done, lets the window act, and stops the rest on a cancel or a reset.
        const auto show_and_pump = [&] {
            if (ctx.progress) {
                ctx.progress(done, total);
            }
            ctx.ui.pump(PumpMode::Poll);
            reset = reset || state.generation != generation;
            if (reset || (ctx.cancelled && ctx.cancelled())) {
                stop = true;
            }
        };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (;;) {
                {
                    std::unique_lock lock(mutex);
                    if (finished.wait_for(lock, std::chrono::milliseconds(10),
                                          [&] { return ready[i] != 0; })) {
                        break;
                    }
                }
                show_and_pump();
            }
            FileResult result;
            {
                const std::lock_guard lock(mutex);
                result = results[i];
            }
            if (reset) {
                continue;
            }
            if (result.outcome == FileOutcome::Cancelled && i > 0 &&
                results[i - 1].outcome == FileOutcome::Cancelled) {
                continue;  // one line for the file the cancel cut short, none for the rest
            }
            ctx.update_log(result.outcome == FileOutcome::Done
                               ? done_line(action, rows[i], result)
                               : failed_line(action, rows[i], result));
            acted_rows.push_back(rows[i]);
            {
                const std::lock_guard lock(mutex);
                probes.push_back(probed[i]);
            }
            show_and_pump();
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        if (reset) {
            return false;  // the state was reset meanwhile: its rows are gone
        }
    }
    if (ctx.progress) {
        ctx.progress(total, total);
    }

    if (!acted_rows.empty()) {
        ++state.revision;
    }
    // Every row acted on leaves its table, and its path is tabled again as it is now.
    for (int k = 0; k < kTableKindCount; ++k) {
        const auto kind = static_cast<TableKind>(k);
        std::set<qsizetype> drop;
        for (const Row& row : acted_rows) {
            if (row.at.table == kind) {
                drop.insert(row.at.entry);
            }
        }
        if (drop.empty()) {
            continue;
        }
        const qsizetype last = state.table(kind).last();
        state.times(kind).keep_if(last, [&drop](qsizetype i) { return drop.count(i) == 0; });
        state.table(kind).remove_if([&drop](qsizetype i) { return drop.count(i) != 0; });
        counter(state, kind) -= static_cast<qint64>(drop.size());
    }
    for (std::size_t k = 0; k < acted_rows.size(); ++k) {
        const Row& row = acted_rows[k];
        table_again(ctx, row.path,
                    k < probes.size() && probes[k]
                        ? *probes[k]
                        : probe(state.file_system, state.left_root, state.right_root, row.path));
    }
    return !acted_rows.empty();
}

}  // namespace quorlin
