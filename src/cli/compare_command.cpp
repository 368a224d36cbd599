#include "cli/compare_command.h"

#include "cli/console_run_view.h"
#include "cli/console_ui_services.h"
#include "engine/compare_state.h"
#include "engine/comparison_run.h"
#include "engine/run_control.h"
#include "filters/filter_options.h"
#include "filters/rules_file.h"
#include "platform/file_system.h"
#include "platform/shown_text.h"
#include "tables/log_export.h"

#include <optional>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace quorlin {

namespace {

void say(std::FILE* err, const QString& text) {
    QString lf = text;
    lf.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    if (!lf.endsWith(u'\n')) {
        lf += u'\n';
    }
    const QByteArray bytes = lf.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), err);
    std::fflush(err);
}

bool is_terminal(std::FILE* stream) {
#if defined(Q_OS_UNIX)
    return ::isatty(::fileno(stream)) != 0;
#else
    (void)stream;
    return false;
#endif
}

// The filters of the command line alone: the user's rules in the order given, a file's lines in
// its place. A rules file that cannot be had gives std::nullopt, with the message on err.
std::optional<FilterOptions> filters_of(const CommandLine& line, const FileSystem& fs,
                                        std::FILE* err) {
    FilterOptions filters;
    filters.use_gitignore = line.use_gitignore;
    filters.compare_hidden = line.compare_hidden;
    for (const CommandLine::RuleSource& source : line.rule_sources) {
        if (source.kind == CommandLine::RuleSource::Kind::Rule) {
            filters.rules += source.text + u'\n';
            continue;
        }
        const RulesFile file = read_rules_file(fs, source.text);
        if (file.outcome != RulesFile::Outcome::Read) {
            say(err, QStringLiteral("quorlin: the rules file %1 %2; nothing was compared")
                         .arg(shown_text(source.text), file.outcome == RulesFile::Outcome::Missing
                                                           ? QStringLiteral("does not exist")
                                                           : QStringLiteral("cannot be read")));
            return std::nullopt;
        }
        // Each file is read as a file of its own: a byte order mark begins it, and its last
        // line ends with it.
        QStringView text(file.text);
        if (text.startsWith(QChar(0xFEFF))) {
            text = text.sliced(1);
        }
        filters.rules += text;
        if (!text.isEmpty() && !text.endsWith(u'\n')) {
            filters.rules += u'\n';
        }
    }
    return filters;
}

}  // namespace

int run_compare_command(const CommandLine& line, std::FILE* out, std::FILE* err) {
    ConsoleUiServices ui;
    return run_compare_command(line, out, err, ui);
}

int run_compare_command(const CommandLine& line, std::FILE* out, std::FILE* err,
                        ConsoleUiServices& ui) {
    CompareState state;
    return run_compare_command(line, out, err, ui, state);
}

int run_compare_command(const CommandLine& line, std::FILE* out, std::FILE* err,
                        ConsoleUiServices& ui, CompareState& state) {
    const bool exporting = !line.export_file.isEmpty();
    const std::optional<FilterOptions> filters = filters_of(line, state.file_system, err);
    if (!filters) {
        return kExitTrouble;
    }
    ConsoleRunView view(line.folders.value(0), line.folders.value(1), !line.content, out,
                        exporting ? ConsoleRunView::KeepLog::Yes : ConsoleRunView::KeepLog::No);
    // On a terminal the lines show as the run goes, at the pace the window repaints; into a file
    // or a pipe they go in blocks.
    if (is_terminal(out)) {
        ui.set_before_pump([&view] { view.flush(); });
    }

    if (line.format != OutputFormat::Log) {
        view.write_records(line.format,
                           line.only_differences ? ResultRecords::Identical::LeftOut
                                                 : ResultRecords::Identical::Written,
                           state);
    }

    RunContext ctx{state, view, ui};
    ctx.filters = *filters;
    ui.catch_interrupts([&ctx] { stop_run(ctx); });
    view.set_interrupted([&ui] { return ui.interrupted(); });
    run_comparison(ctx);
    ui.release_interrupts();
    ui.set_before_pump(nullptr);

    bool check_failed = false;
    bool reported = false;
    for (const ConsoleUiServices::Box& box : ui.boxes()) {
        check_failed = check_failed || box.icon == MessageIcon::Error;
        reported = reported || box.title == QLatin1String("Report");
    }
    if (!check_failed) {
        view.finish_records(!reported);
    }
    const bool written = view.flush();
    for (const ConsoleUiServices::Box& box : ui.boxes()) {
        if (box.icon == MessageIcon::Error) {
            say(err, box.text);
        }
    }
    if (check_failed) {
        return kExitTrouble;
    }
    // An interrupt that came when the run had no gate left changed nothing: the run finished. It
    // ends the program all the same when the log then could not be handed to its reader.
    if (ui.interrupted() && (!reported || !written)) {
        if (exporting) {
            say(err, QStringLiteral("quorlin: the run was stopped; the export was not written"));
        }
        return kExitInterrupted;
    }
    if (!written) {
        say(err,
            line.format == OutputFormat::Log
                ? QStringLiteral("quorlin: the log could not be written to standard output")
                : QStringLiteral("quorlin: the records could not be written to standard output"));
        return kExitTrouble;
    }

    if (exporting) {
        // Only a regular file is ever replaced: a script's --export /dev/null must not put a file
        // in the device's place, nor a pipe's.
        const std::optional<FileSystem::Status> target = state.file_system.status(line.export_file);
        if (target && !target->is_file) {
            say(err, QStringLiteral("Log export canceled."));
            return kExitTrouble;
        }
        ui.clear_boxes();
        ui.set_dialog_answer(line.export_file);
        TableContext tables{state,
                            ui,
                            nullptr,
                            [&view](const QString& text) { view.update_log(text); },
                            [&view] { return view.log_text(); },
                            QString()};
        export_log(tables, static_cast<std::int16_t>(line.table_mask));
        bool succeeded = false;
        for (const ConsoleUiServices::Box& box : ui.boxes()) {
            succeeded = succeeded || box.title == QLatin1String("Success");
        }
        if (!succeeded) {
            for (const ConsoleUiServices::Box& box : ui.boxes()) {
                if (box.buttons == MessageButtons::Ok) {
                    say(err, box.text);
                }
            }
            return kExitTrouble;
        }
    }

    if (view.unread() > 0) {
        say(err, QStringLiteral("quorlin: some files or folders could not be read (the log says "
                                "which); the comparison is incomplete"));
        return kExitTrouble;
    }
    const bool differ = state.n_different > 0 || state.n_only_left > 0 || state.n_only_right > 0;
    return differ ? kExitDifferent : kExitSame;
}

}  // namespace quorlin
