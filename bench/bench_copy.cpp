// quorlin_bench_copy SOURCE TARGET: every file below SOURCE in the only-left table, as a run with
// an empty right side would table them (sizes and modification times), then Copy to Right on all
// the rows through the action itself, into TARGET: the confirmation, the copies, their
// verification, the log lines and the rows compared again. Prints the wall time of the action, the
// peak memory and the files copied. The trash is a folder of its own beside TARGET.

#include "actions/row_actions.h"
#include "bench_metrics.h"
#include "engine/compare_state.h"
#include "engine/folder_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <string>

namespace {

using namespace quorlin;

// UI services that say Ok to every question and pump nothing.
class AnsweringUi : public UiServices {
public:
    void pump(PumpMode) override {}
    MessageResult message_box(const QString&, MessageButtons, MessageIcon,
                              const QString&) override {
        return MessageResult::Ok;
    }
    FileDialogSettings& file_dialog() override { return dialog_; }
    bool show_open_dialog() override { return false; }
    bool show_save_dialog() override { return false; }
    QString application_title() const override { return QStringLiteral("quorlin"); }
    QString program_folder() const override { return QString(); }
    QString short_date() const override { return QString(); }

private:
    FileDialogSettings dialog_;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace quorlin::bench;
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorlin_bench_copy SOURCE TARGET\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    CompareState state;
    state.left_root = QString::fromLocal8Bit(argv[1]);
    state.right_root = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(state.right_root);
    {
        FolderScan scan(state.file_system, state.left_root, state.left_root.size(),
                        QStringLiteral("*.*"), {}, 0);
        state.root_len = state.left_root.size();
        scan.collect(state.left_files);
    }
    std::vector<ActedRow> rows;
    for (qsizetype i = 1; i <= state.left_files.last(); ++i) {
        const auto status =
            state.file_system.status(full_path(state.left_root, state.left_files, i));
        if (!status || !status->is_file) {
            continue;
        }
        add_entry(state.left_files, i, status->size, state.only_left);
        state.times(TableKind::OnlyLeft)
            .set(state.only_left.last(), {status->modified, EntryTimes::kUnknown});
        ++state.n_only_left;
        rows.push_back({TableKind::OnlyLeft, state.only_left.last()});
    }

    AnsweringUi ui;
    qint64 copied = 0;
    qint64 other = 0;
    ActionContext ctx{state, ui, [&](const QString& line) {
                          if (line.endsWith(QLatin1String(" copied to the right."))) {
                              ++copied;
                          } else {
                              ++other;
                              if (other <= 5) {
                                  std::fprintf(stderr, "%s\n", qPrintable(line));
                              }
                          }
                      }};
    ctx.trash_home = QFile::encodeName(state.right_root) + ".trash";

    const Stopwatch watch;
    act_on_rows(ctx, RowAction::CopyToRight, rows);
    const double wall = watch.seconds();

    print_metrics({{"wall_s", format_seconds(wall)},
                   {"peak_mib", format_mib(peak_mib())},
                   {"files", std::to_string(rows.size())},
                   {"copied", std::to_string(copied)},
                   {"not_copied", std::to_string(other)},
                   {"identical_after", std::to_string(state.identical.last())}});
    return 0;
}
