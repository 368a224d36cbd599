#include "tables/log_export.h"

#include "tables/table_text.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

#include <array>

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

}  // namespace

QString compose_export(const QString& date, const QString& log, const CompareState& state,
                       int mask) {
    const auto chosen = [mask](TableKind kind) { return (mask & mask_bit(kind)) != 0; };
    qsizetype length = date.size() + kCrLf.size() + log.size();
    for (const ExportedTable& t : kExportOrder) {
        if (chosen(t.kind)) {
            length += 3 * kCrLf.size() + t.heading.size() + table_text_length(state.table(t.kind));
        }
    }
    QString text;
    text.reserve(length);
    text += date;
    text += kCrLf;
    text += log;
    for (const ExportedTable& t : kExportOrder) {
        if (chosen(t.kind)) {
            text += kCrLf;
            text += kCrLf;
            text += t.heading;
            text += kCrLf;
            append_table_text(text, state.table(t.kind));
        }
    }
    return text;
}

QByteArray encode_export(const QString& text) {
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

bool replace_file_content(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty()) {
        return false;
    }
    QSaveFile file(QFile::decodeName(FileSystem::to_native(path)));
    // Writing in place when no temporary file can be made beside the target would put a
    // half-written file where the old one was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void export_log(TableContext& ctx, std::int16_t mask) {
    UiServices& ui = ctx.ui;
    FileDialogSettings& cd = ui.file_dialog();
    QString name;
    for (;;) {
        // The dialog's options and file name stay as its last use left them.
        cd.cancel_error = true;
        cd.title = QStringLiteral("Save");
        cd.filter = QStringLiteral("All Files (*.*)|*.*");
        cd.initial_folder = ui.program_folder();
        if (!ui.show_save_dialog()) {
            report_canceled(ui);
            return;
        }
        name = cd.file_name;
        if (name.isEmpty()) {
            ui.message_box(QStringLiteral("Invalid file name."), MessageButtons::Ok,
                           MessageIcon::Error, QStringLiteral("Error"));
            return;
        }
        if (!ctx.state.file_system.file_exists(name)) {
            break;
        }
        const MessageResult answer = ui.message_box(name + QStringLiteral(" exists. Overwrite?"),
                                                    MessageButtons::YesNoCancel, MessageIcon::None,
                                                    QStringLiteral("File Exists"));
        if (answer == MessageResult::No) {
            continue;
        }
        if (answer != MessageResult::Yes || !may_replace(ctx.state.file_system, name)) {
            report_canceled(ui);
            return;
        }
        break;
    }

    const QString log = ctx.log_text ? ctx.log_text() : QString();
    const QByteArray bytes = encode_export(compose_export(ui.short_date(), log, ctx.state, mask));
    if (!replace_file_content(name, bytes)) {
        report_canceled(ui);
        return;
    }
    ui.message_box(QStringLiteral("Log export to ") + name + QStringLiteral(" succeeded."),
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
