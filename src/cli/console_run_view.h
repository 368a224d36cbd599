#pragma once

#include "cli/result_records.h"
#include "engine/run_view.h"
#include "recent/recent_folders.h"
#include "tables/export_text.h"

#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace quorlin {

// The run's window for a run without one: the folder boxes and Ignore Content hold what the
// command line gave, the controls, the progress bar, the status line and the recent lists are
// nothing, the recent folders are kept in the view's memory alone (the user's store stays as it
// is), and each log line goes to a stream as the log box would hold it, but with LF line ends
// (a CR LF inside a line becomes LF too), in the system's 8-bit encoding. Lines are gathered and
// handed on in blocks; flush() hands on what is gathered. Once the run is interrupted, the stream
// no longer holds the program: what a reader does not take within a second is not written.
// In place of the log, the stream may get records of the results (write_records()).
class ConsoleRunView : public RunView {
public:
    enum class KeepLog { No, Yes };

    // With KeepLog::Yes the view also keeps the whole log, every line end CR LF, for an export.
    ConsoleRunView(QString left, QString right, bool ignore_content, std::FILE* out,
                   KeepLog keep = KeepLog::No);
    ~ConsoleRunView() override;
    ConsoleRunView(const ConsoleRunView&) = delete;
    ConsoleRunView& operator=(const ConsoleRunView&) = delete;

    // Hands the gathered bytes to the stream and flushes it. False once any write failed.
    bool flush();
    // The log as the log box would hold it (KeepLog::Yes only).
    const QString& log_text() const { return log_; }
    // Asked whenever a write waits or was cut short: true once the run is interrupted.
    void set_interrupted(std::function<bool()> interrupted) {
        interrupted_ = std::move(interrupted);
    }
    // How many lines said that a file or folder could not be read.
    qint64 unread() const { return unread_; }

    // From now on the stream gets the records of what the run in state decides, in format, in
    // place of the log: the header once the run has its roots, then each record at the next line
    // of the log after its decision, or at the next flush(). The log is still kept for an export.
    void write_records(OutputFormat format, ResultRecords::Identical identical,
                       const CompareState& state);
    // The last records and what follows them; stopped says that the run ended without its report.
    void finish_records(bool stopped);

    QString left_folder_text() const override { return left_; }
    QString right_folder_text() const override { return right_; }
    bool ignore_content() const override { return ignore_content_; }
    void enter_running_state() override {}
    void leave_running_state() override {}
    void set_progress_maximum(double /*maximum*/) override {}
    void set_progress_value(double /*value*/) override {}
    void set_status(const QString& /*text*/) override {}
    void set_pause_caption(const QString& /*caption*/) override {}
    void update_log(const QString& line) override;
    void note_unread() override { ++unread_; }
    void record_recent_folders(const QString& left_root, const QString& right_root) override;
    bool closing() const override { return false; }

private:
    // Where the gathered bytes go: the stream, until a write to it fails.
    bool write(const char* data, qsizetype size);

    QString left_;
    QString right_;
    bool ignore_content_;
    std::FILE* out_;
    bool keep_log_;
    QString log_;
    bool failed_ = false;  // a write or a flush of the stream failed: nothing more is written
    std::function<bool()> interrupted_;
    qint64 unread_ = 0;
    RecentFolders recent_{RecentFolders::MemoryOnly{}};
    // The gathered lines, encoded as an export's text is and handed to the stream in blocks.
    ExportText text_;
    // The records written in place of the lines, and the state they come from.
    std::unique_ptr<ResultRecords> records_;
    const CompareState* records_state_ = nullptr;
};

}  // namespace quorlin
