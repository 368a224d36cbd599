#include "tables/log_export.h"

#include "platform/save_file.h"
#include "platform/shown_text.h"
#include "tables/ordered_pieces.h"
#include "tables/table_text.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace quorlin {

namespace {

struct ExportedTable {
    TableKind kind;
    QStringView heading;
};

// The order of the tables in the file, which is neither that of the mask bits nor that of the
// options dialog's boxes.
constexpr std::array<ExportedTable, kTableKindCount> kExportOrder{{
    {TableKind::Identical, u"Table of identical paths:"},
    {TableKind::OnlyLeft, u"Table of paths only left dir has:"},
    {TableKind::OnlyRight, u"Table of paths only right dir has:"},
    {TableKind::ContentOnly, u"Table of paths different in content only:"},
    {TableKind::SizeAndContent, u"Table of paths different in size and content:"},
}};

constexpr QStringView kCrLf = u"\r\n";

void report_canceled(UiServices& ui) {
    ui.message_box(QStringLiteral("Log export canceled."), MessageButtons::Ok,
                   MessageIcon::Information, QStringLiteral("Cancel"));
}

// The file is never deleted before the new content is in place, so the refusal that a deletion
// would meet (a read-only file, a file gone meanwhile) is asked for here instead.
bool may_replace(const FileSystem& file_system, const QString& path) {
    const std::optional<int> attributes = file_system.attributes(path);
    return attributes && (*attributes & FileSystem::kReadOnly) == 0;
}

// Anything there that is neither a regular file nor a link to one (a pipe, a device, a folder):
// the new file would take its place. Only asked, never opened: opening a pipe waits for a reader.
bool names_special_file(const QString& path) {
    const std::optional<FileSystem::Status> status = FileSystem().status(path);
    return status && !status->is_file;
}

// Characters of the log composed in one piece.
constexpr qsizetype kLogPieceChars = qsizetype{1} << 17;

// The log's pieces, gathered as they come and composed by the helpers a batch at a time. A log of
// one batch is composed here.
void append_log(ExportText& out, const LogWriter& log) {
    OrderedPieces pieces(out);
    std::vector<QStringView> batch;
    qsizetype chars = 0;
    bool added = false;
    const auto add_batch = [&] {
        pieces.add([views = std::move(batch)](ExportText& piece) {
            for (const QStringView view : views) {
                piece.append(view);
            }
        });
        batch = {};
        chars = 0;
        added = true;
    };
    log([&](QStringView piece) {
        batch.push_back(piece);
        chars += piece.size();
        if (chars >= kLogPieceChars) {
            add_batch();
        }
    });
    if (!added) {
        for (const QStringView view : batch) {
            out.append(view);
        }
    } else if (!batch.empty()) {
        add_batch();
    }
    pieces.finish();
}

}  // namespace

void compose_export(ExportText& out, const QString& date, const QString& log,
                    const CompareState& state, int mask) {
    compose_export(
        out, date, [&log](const std::function<void(QStringView)>& sink) { sink(log); }, state,
        mask);
}

void compose_export(ExportText& out, const QString& date, const LogWriter& log,
                    const CompareState& state, int mask) {
    out.append(date);
    out.append(kCrLf);
    if (log) {
        append_log(out, log);
    }
    for (const ExportedTable& t : kExportOrder) {
        if ((mask & mask_bit(t.kind)) != 0) {
            out.append(kCrLf);
            out.append(kCrLf);
            out.append(t.heading);
            out.append(kCrLf);
            append_table_text(out, state.table(t.kind), t.kind);
        }
    }
}

bool write_export(const QString& path, const std::function<void(ExportText&)>& compose) {
    if (path.isEmpty() || names_special_file(path)) {
        return false;
    }
    SaveFile file(path);
    if (!file.is_open()) {
        return false;
    }
    // Straight to the file: a buffer of its own would only be one more copy, and a full disk
    // shows at this piece.
    ExportText text([&file](const char* data, qsizetype size) { return file.write(data, size); });
    compose(text);
    // Asked again at the end: a node made there while the text was written is not replaced.
    if (!text.finish() || names_special_file(path)) {
        return false;
    }
    return file.commit();
}

QString save_start_folder(const QString& program_folder) {
    // Asked of the system for this user as it is: root may write where the mode bits say no, and
    // nobody may write on a file system mounted read-only.
    const QByteArray native = FileSystem::to_native(program_folder);
    if (!native.isEmpty() && FileSystem().folder_exists(program_folder) &&
        ::faccessat(AT_FDCWD, native.constData(), W_OK | X_OK, AT_EACCESS) == 0) {
        return program_folder;
    }
    const QByteArray home = QFile::encodeName(QDir::homePath());
    return FileSystem::from_native(home.constData(), static_cast<std::size_t>(home.size()));
}

void export_log(TableContext& ctx, std::int16_t mask) {
    UiServices& ui = ctx.ui;
    FileDialogSettings& save_dialog = ui.file_dialog();
    QString name;
    for (;;) {
        // The dialog's options and file name stay as its last use left them.
        save_dialog.cancel_error = true;
        save_dialog.title = QStringLiteral("Save");
        save_dialog.filter = QStringLiteral("All Files (*.*)|*.*");
        save_dialog.initial_folder = save_start_folder(ui.program_folder());
        if (!ui.show_save_dialog()) {
            report_canceled(ui);
            return;
        }
        name = save_dialog.file_name;
        if (name.isEmpty()) {
            ui.message_box(QStringLiteral("Invalid file name."), MessageButtons::Ok,
                           MessageIcon::Error, QStringLiteral("Error"));
            return;
        }
        if (!ctx.state.file_system.file_exists(name)) {
            break;
        }
        const MessageResult answer = ui.message_box(
            shown_text(name) + QStringLiteral(" exists. Overwrite?"), MessageButtons::YesNoCancel,
            MessageIcon::None, QStringLiteral("File Exists"));
        if (answer == MessageResult::No) {
            continue;
        }
        if (answer != MessageResult::Yes || !may_replace(ctx.state.file_system, name)) {
            report_canceled(ui);
            return;
        }
        break;
    }

    const QString date = ui.short_date();
    // Nothing runs between here and the end of the write, so a log handed on in pieces is the log
    // as it stands now.
    LogWriter log = ctx.write_log;
    if (!log) {
        log = [text = ctx.log_text ? ctx.log_text() : QString()](
                  const std::function<void(QStringView)>& sink) { sink(text); };
    }
    const bool written = write_export(
        name, [&](ExportText& out) { compose_export(out, date, log, ctx.state, mask); });
    if (!written) {
        report_canceled(ui);
        return;
    }
    ui.message_box(
        QStringLiteral("Log export to ") + shown_text(name) + QStringLiteral(" succeeded."),
        MessageButtons::Ok, MessageIcon::Information, QStringLiteral("Success"));
}

void export_with_options(TableContext& ctx, const std::function<void()>& show_options) {
    show_options();
    if (ctx.state.export_mask == -1) {
        report_canceled(ctx.ui);
        return;
    }
    export_log(ctx, ctx.state.export_mask);
}

}  // namespace quorlin
