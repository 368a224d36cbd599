#include "engine/comparison_run.h"

#include "engine/file_comparison.h"
#include "engine/file_pool.h"
#include "engine/folder_scan.h"
#include "engine/path_index.h"
#include "engine/run_control.h"
#include "engine/run_report.h"
#include "engine/step_probes.h"
#include "platform/shown_text.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace quorlin {

namespace {

// The four checks of the folder boxes, in their order; the first that fails shows its box.
bool folders_pass_checks(RunContext& ctx) {
    const auto fail = [&ctx](const char* text) {
        ctx.ui.message_box(QString::fromLatin1(text), MessageButtons::Ok, MessageIcon::Error,
                           QStringLiteral("Error"));
        return false;
    };
    if (ctx.view.left_folder_text().isEmpty()) {
        return fail("Left path cannot be blank.");
    }
    if (ctx.view.right_folder_text().isEmpty()) {
        return fail("Right path cannot be blank.");
    }
    if (!ctx.state.file_system.folder_exists(ctx.view.left_folder_text())) {
        return fail("Left dir does not exist.");
    }
    if (!ctx.state.file_system.folder_exists(ctx.view.right_folder_text())) {
        return fail("Right dir does not exist.");
    }
    return true;
}

// A typed root less one trailing separator; "/" counts as one as well as "\". A root that is only
// a separator names the top of the file system and stays as typed.
QString root_of(const QString& text) {
    if (text.size() > 1 && (text.endsWith(u'\\') || text.endsWith(u'/'))) {
        return text.chopped(1);
    }
    return text;
}

// The log line of slot i of paths: its shown path followed by text, sized exactly, since the log
// keeps every line it is given.
QString path_line(const PathList& paths, qsizetype i, QStringView text) {
    const PathStore::Pieces relative = paths.pieces(i);
    QString line;
    line.reserve(relative.size() + text.size());
    line += relative.folder;
    line += relative.name;
    const qsizetype path_size = line.size();
    line += text;
    // The path is a name from the file system: shown, so that none forges a line.
    show_in_place(line, 0, path_size);
    return line;
}

class Run {
public:
    explicit Run(RunContext& ctx) : ctx_(ctx), state_(ctx.state), view_(ctx.view) {}

    void go();

private:
    enum class Step { Next, End };

    bool current() const { return run_is_current(ctx_, generation_); }
    enum class Scans { Complete, Abandoned, NotCurrent };
    // Both scans, left then right. Abandoned when a stop made the rest of them pointless.
    Scans scan_both();
    // The line that says what the filters left out of both trees.
    void log_left_out(LeftOut left, LeftOut right);
    // Slot i of the left list, the step's path, with its probe. A handler inside a yield may
    // replace the lists; the run then no longer is current and reads them no more.
    Step classify(qsizetype i, PairProbe& probe);
    Step compare_content(qsizetype i, PairProbe& probe);
    // The line of the step's path followed by tail. A path shown as it is, as nearly all are, is
    // handed on as its slot, which the log may keep rather than a copy of its text.
    void log_path(qsizetype i, const QString& tail) {
        const PathStore::Pieces path = state_.left_files.pieces(i);
        // The steps of one folder come one after another: its piece is looked at once.
        const std::uint32_t folder = state_.left_files.store()->folder_number(i);
        if (folder != shown_folder_) {
            shown_folder_ = folder;
            folder_needs_shown_form_ = needs_shown_form(path.folder);
        }
        if (folder_needs_shown_form_ || needs_shown_form(path.name)) {
            view_.update_log(path_line(state_.left_files, i, tail));
        } else {
            view_.update_log_path(state_.left_files.store(), i, tail);
        }
    }
    // Gives the step's files their paths, once, for a note or a comparison.
    void name_files(PairProbe& probe) const {
        if (probe.left.path.isEmpty()) {
            quorlin::name_files(
                SlotPaths{state_.left_root, state_.right_root, state_.left_files.store()}, probe);
        }
    }
    void right_only_pass(const std::vector<qsizetype>& right_only);
    // The times of the table's last entry, beside its sizes.
    void note_times(const ResultTable& table, qint64 first, qint64 second = EntryTimes::kUnknown) {
        state_.times(state_.kind_of(table)).set(table.last(), {first, second});
    }
    static qint64 modified_time(const ProbedFile& file) {
        return file.exists() ? file.status->modified : EntryTimes::kUnknown;
    }
    // The pair's entry, its sizes taken left first, then right (each may log a note).
    void add_pair(qsizetype i, const ProbedFile& left, const ProbedFile& right, ResultTable& table);
    void common_end();

    RunContext& ctx_;
    CompareState& state_;
    RunView& view_;
    std::uint64_t generation_ = 0;
    bool scanning_right_ = false;  // the unreadable folders the scans report are the right tree's
    ContentBuffers buffers_;
    QString only_left_tail_;  // " doesn't exist under " and the right root, once built
    // The store's number of the folder of the path last logged, and whether its piece needs its
    // shown form.
    std::uint32_t shown_folder_ = UINT32_MAX;
    bool folder_needs_shown_form_ = false;
};

Run::Scans Run::scan_both() {
    // The scans handle no input, but the window repaints so that it never looks hung; clicks
    // wait for the first gate. A stop handed over at a repaint (the window's Stop, Ctrl+C on the
    // command line) is seen at once.
    ScanHooks hooks;
    hooks.progress = [this] { ctx_.ui.pump(PumpMode::PaintOnly); };
    hooks.holds = [this] { return ctx_.ui.holds(); };
    hooks.unreadable = [this](const QString& folder) {
        if (current()) {
            view_.update_log(shown_text(folder) +
                             QStringLiteral(" cannot be read; what it holds is left out."));
            state_.unread.push_back(UnreadPath{UnreadPath::Kind::Folder, scanning_right_, folder});
            view_.note_unread();
        }
    };
    // Rules that cannot be read leave nothing out: what they would have left out is compared.
    hooks.rules_unreadable = [this](const QString& file) {
        if (current()) {
            view_.update_log(shown_text(file) +
                             QStringLiteral(" cannot be read; its rules are not used."));
        }
    };
    // A run that is no longer itself reads no more. A stop seen while the left tree holds a file
    // ends the run at the first gate, before any path is examined: the rest of both trees would
    // change nothing. A left tree still without files may turn out to hold none, and a run that
    // passes no gate is not stopped, so it is scanned on.
    hooks.abandon = [this] {
        return !current() || (state_.stop_requested && state_.left_files.last() > 0);
    };
    const QString pattern = QStringLiteral("*.*");
    // The right tree's helpers begin at once, so that its folders are listed while the left
    // tree's are taken.
    const ScanFilters filters = ScanFilters::of(ctx_.filters);
    FolderScan left(state_.file_system, state_.left_root, state_.left_root.size(), pattern, hooks,
                    ctx_.helpers, filters);
    FolderScan right(state_.file_system, state_.right_root, state_.right_root.size(), pattern,
                     hooks, ctx_.helpers, filters);
    state_.root_len = state_.left_root.size();
    bool complete = left.collect(state_.left_files);
    if (!current()) {
        right.cancel();
        return Scans::NotCurrent;
    }
    if (complete) {
        state_.root_len = state_.right_root.size();
        scanning_right_ = true;
        complete = right.collect(state_.right_files);
        if (!current()) {
            return Scans::NotCurrent;
        }
    } else {
        right.cancel();
    }
    if (filters.in_force()) {
        log_left_out(left.left_out(), right.left_out());
    }
    return complete ? Scans::Complete : Scans::Abandoned;
}

// "1 file", "2 files", "0 folders".
QString counted(qint64 n, const char* one, const char* more) {
    return QString::number(n) + u' ' + QLatin1StringView(n == 1 ? one : more);
}

QString left_out_text(LeftOut left_out) {
    return counted(left_out.files, "file", "files") + QStringLiteral(" and ") +
           counted(left_out.folders, "folder", "folders");
}

void Run::log_left_out(LeftOut left, LeftOut right) {
    view_.update_log(QStringLiteral("Left out by the filters: ") + left_out_text(left) +
                     QStringLiteral(" on the left, ") + left_out_text(right) +
                     QStringLiteral(" on the right."));
}

void Run::go() {
    reset_state(state_);
    state_.running = true;
    generation_ = state_.generation;
    view_.enter_running_state();

    state_.left_root = root_of(view_.left_folder_text());
    state_.right_root = root_of(view_.right_folder_text());

    view_.record_recent_folders(state_.left_root, state_.right_root);

    view_.update_log(QStringLiteral("Starting collecting files..."));
    const Scans scans = scan_both();
    if (scans == Scans::NotCurrent) {
        return common_end();
    }
    view_.update_log(QStringLiteral("Done. Start comparing..."));
    if (scans == Scans::Abandoned) {
        // The stop is honoured at the first gate, as after complete scans; the loop's helpers
        // are not set to work on the lists taken so far.
        view_.set_progress_maximum(static_cast<double>(state_.left_files.last()));
        const bool stop = pause_gate(ctx_);
        if (current() && stop) {
            view_.update_log(QStringLiteral("Comparing stopped."));
        }
        return common_end();
    }

    // The right index is built here, once. The paths only the right tree has are sought on a
    // helper while the main loop runs: the lists are complete, and the task holds their stores,
    // which a run started meanwhile does not touch.
    const PathIndex right_index(state_.right_files);
    PoolTask<std::vector<qsizetype>> right_only(
        [left = state_.left_files.store(), right = state_.right_files.store()] {
            return slots_not_in(left, right);
        });
    if (ctx_.helpers > 0) {
        // After the probes: with few helpers, the loop waits on those first.
        right_only.start(-1);
    }
    const qsizetype bound = state_.left_files.last();
    view_.set_progress_maximum(static_cast<double>(bound));

    StepProbes probes(ctx_, right_index);
    bool pass_gate = true;
    for (qsizetype i = 1; i <= bound; ++i) {
        if (pass_gate) {
            const bool stop = pause_gate(ctx_);
            if (!current()) {
                return common_end();
            }
            if (stop) {
                view_.update_log(QStringLiteral("Comparing stopped."));
                return common_end();
            }
        }
        PairProbe probe = probes.take(i);
        if (!probe.left.exists()) {
            name_files(probe);
            view_.update_log(shown_text(probe.left.path) +
                             QStringLiteral(" doesn't exist; its name could contain illegal "
                                            "characters."));
            state_.unread.push_back(UnreadPath{UnreadPath::Kind::Gone, false, probe.left.path});
            view_.note_unread();
            // The next path follows without a gate.
            pass_gate = false;
            continue;
        }
        pass_gate = true;
        if (classify(i, probe) == Step::End) {
            return common_end();
        }
        view_.set_progress_value(static_cast<double>(i));
    }

    right_only_pass(right_only.take());
    state_.examined = bound;
    write_report(ctx_);
    common_end();
}

Run::Step Run::classify(qsizetype i, PairProbe& probe) {
    ProbedFile& left = probe.left;
    if (!probe.job.on_right) {
        if (only_left_tail_.isEmpty()) {
            only_left_tail_ = QStringLiteral(" doesn't exist under ") +
                              shown_text(state_.right_root) + QStringLiteral(".");
        }
        log_path(i, only_left_tail_);
        ++state_.n_only_left;
        add_entry(state_.left_files, i, get_size(view_, left), state_.only_left);
        note_times(state_.only_left, modified_time(left));
        return Step::Next;
    }

    ProbedFile& right = probe.right;
    const bool ignore_content = !probe.job.compare;
    if (!right.exists()) {
        name_files(probe);  // for the note
    }
    const bool sizes_match = same_size(view_, left, right);
    if (!ignore_content && sizes_match) {
        return compare_content(i, probe);
    }

    const QString* text = nullptr;
    ResultTable* table = nullptr;
    if (ignore_content && sizes_match) {
        static const QString same_size = QStringLiteral(" has the same size.");
        text = &same_size;
        ++state_.n_same;
        table = &state_.identical;
    } else {
        static const QString size_differs = QStringLiteral(" has differenet size.");
        static const QString both_differ = QStringLiteral(" is different in size and content.");
        text = ignore_content ? &size_differs : &both_differ;
        ++state_.n_different;
        table = &state_.size_diff;
    }
    log_path(i, *text);
    add_pair(i, left, right, *table);
    return Step::Next;
}

Run::Step Run::compare_content(qsizetype i, PairProbe& probe) {
    ProbedFile& left = probe.left;
    ProbedFile& right = probe.right;
    // The comparison opens the files and names them in its notes; a pair read whole, both reads
    // whole and alike in length, is neither opened nor named in a note.
    const BlockProbe* whole = probe.whole ? &*probe.whole : nullptr;
    if (whole == nullptr || whole->left_read < 0 || whole->right_read != whole->left_read) {
        name_files(probe);
    }
    const std::uint64_t holds = run_holds(ctx_);
    ContentResult result = same_content(ctx_, left, right, ctx_.block_size, &buffers_, whole);
    // The comparison yields at every block: the run may have been reset or its window closed.
    if (!current()) {
        return Step::End;
    }
    const bool held = run_holds(ctx_) != holds;
    if (held || result.read_after_gate) {
        // The step's probes tell the sizes only while nothing could have changed the files: after
        // a hold, or a comparison that read on past a gate, they are taken again, each with its
        // note when the file is gone.
        name_files(probe);
        const FileSystem& fs = state_.file_system;
        ProbedFile left_now = probe_file(fs, left.path);
        ProbedFile right_now = probe_file(fs, right.path);
        if (held && whole != nullptr && result.outcome == ContentOutcome::Same &&
            (left_now.is_other_version_than(*left.status) ||
             right_now.is_other_version_than(*right.status))) {
            // The pair was read whole before its gate held the run, and a file has changed since:
            // it is compared again, from its first byte, as it is now.
            result = same_content(ctx_, left_now, right_now, ctx_.block_size, &buffers_);
            if (!current()) {
                return Step::End;
            }
            left_now = probe_file(fs, left.path);
            right_now = probe_file(fs, right.path);
        }
        left = std::move(left_now);
        right = std::move(right_now);
    }
    switch (result.outcome) {
        case ContentOutcome::Same:
            log_path(i, QStringLiteral(" is identical."));
            ++state_.n_same;
            add_pair(i, left, right, state_.identical);
            return Step::Next;
        case ContentOutcome::Different:
            if (state_.stop_requested || !state_.running) {
                return Step::End;
            }
            log_path(i, QStringLiteral(" is different in content only."));
            ++state_.n_different;
            add_pair(i, left, right, state_.content_diff);
            return Step::Next;
        case ContentOutcome::CutShort:
            // The stop has been logged by the comparison; the pair is in no table.
            return Step::End;
        case ContentOutcome::LengthChanged:
            log_path(i, QStringLiteral(" is different in size and content."));
            ++state_.n_different;
            add_entry(state_.left_files, i, result.left_length, result.right_length,
                      state_.size_diff);
            // The files changed while they were read: no time of theirs is known.
            note_times(state_.size_diff, EntryTimes::kUnknown);
            return Step::Next;
        case ContentOutcome::Unreadable:
            state_.unread.push_back(UnreadPath{UnreadPath::Kind::Pair, false, left.path});
            return Step::Next;
    }
    return Step::Next;
}

void Run::add_pair(qsizetype i, const ProbedFile& left, const ProbedFile& right,
                   ResultTable& table) {
    const qint64 left_size = get_size(view_, left);
    const qint64 right_size = get_size(view_, right);
    add_entry(state_.left_files, i, left_size, right_size, table);
    note_times(table, modified_time(left), modified_time(right));
}

void Run::right_only_pass(const std::vector<qsizetype>& right_only) {
    // Nothing is pumped during this pass, so nothing can hold the run in it: the files are asked
    // about on helpers, a batch at a time ahead of the entries, as the pass would ask one by one.
    constexpr std::size_t kBatch = 512;
    using Statuses = std::vector<std::optional<FileSystem::Status>>;
    std::deque<PoolTask<Statuses>> batches;
    for (std::size_t begin = 0; begin < right_only.size(); begin += kBatch) {
        const std::size_t end = std::min(right_only.size(), begin + kBatch);
        batches.emplace_back([&fs = state_.file_system, &root = state_.right_root,
                              store = state_.right_files.store(), &right_only, begin, end] {
            Statuses statuses;
            statuses.reserve(end - begin);
            // The slots come in tree order: each folder is held for the files in it.
            FileSystem::FolderCache folder;
            for (std::size_t k = begin; k < end; ++k) {
                statuses.push_back(
                    fs.status(joined_path(root, store->pieces(right_only[k])), folder));
            }
            return statuses;
        });
        if (ctx_.helpers > 0) {
            batches.back().start();
        }
    }
    auto slot = right_only.begin();
    for (PoolTask<Statuses>& batch : batches) {
        for (std::optional<FileSystem::Status>& status : batch.take()) {
            const qsizetype i = *slot++;
            ProbedFile file{QString(), status, {}};
            if (!file.exists()) {
                // Only the note of a missing file needs the path.
                file.path = full_path(state_.right_root, state_.right_files, i);
            }
            ++state_.n_only_right;
            add_entry(state_.right_files, i, get_size(view_, file), state_.only_right);
            note_times(state_.only_right, modified_time(file));
        }
    }
}

void Run::common_end() {
    if (view_.closing()) {
        // The window is going away: leave it alone.
        if (state_.generation == generation_) {
            state_.running = false;
        }
        return;
    }
    if (state_.generation == generation_) {
        state_.running = false;
        view_.leave_running_state();
    } else if (!state_.running) {
        // Reset already put the state and the controls to idle, and any run started since has
        // ended; putting the controls to idle once more disturbs none of its results.
        view_.leave_running_state();
    }
}

}  // namespace

void run_comparison(RunContext& ctx) {
    if (!folders_pass_checks(ctx)) {
        return;
    }
    Run(ctx).go();
}

}  // namespace quorlin
