#include "cli/console_run_view.h"

#include <algorithm>
#include <utility>

#if defined(Q_OS_UNIX)
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#endif

namespace quorlin {

namespace {

// Gathered bytes are handed on in blocks of about this many.
constexpr qsizetype kBlock = qsizetype{1} << 16;

#if defined(Q_OS_UNIX)
// After an interrupt, how long a reader may take nothing before the rest of the log is dropped.
constexpr int kReaderGraceMs = 1000;
#endif

}  // namespace

ConsoleRunView::ConsoleRunView(QString left, QString right, bool ignore_content, std::FILE* out,
                               KeepLog keep)
    : left_(std::move(left)),
      right_(std::move(right)),
      ignore_content_(ignore_content),
      out_(out),
      keep_log_(keep == KeepLog::Yes),
      text_([this](const char* data, qsizetype size) { return write(data, size); }, kBlock) {}

ConsoleRunView::~ConsoleRunView() {
    flush();
}

bool ConsoleRunView::write(const char* data, qsizetype size) {
    if (failed_) {
        return false;
    }
#if defined(Q_OS_UNIX)
    // Straight to the descriptor, not through the stream's buffer: a write that an interrupt cuts
    // short is not begun again in full, as the stream would begin it, on a pipe nobody reads.
    const int fd = ::fileno(out_);
    while (size > 0) {
        qsizetype chunk = size;
        if (interrupted_ && interrupted_()) {
            // A pipe that takes nothing more is left behind; what it takes at once is written.
            pollfd ready{fd, POLLOUT, 0};
            int polled = 0;
            do {
                polled = ::poll(&ready, 1, kReaderGraceMs);
            } while (polled < 0 && errno == EINTR);
            if (polled <= 0) {
                failed_ = true;
                return false;
            }
            chunk = std::min<qsizetype>(size, PIPE_BUF);
        }
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(chunk));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed_ = true;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
#else
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), out_) !=
        static_cast<std::size_t>(size)) {
        failed_ = true;
    }
    return !failed_;
#endif
}

void ConsoleRunView::record_recent_folders(const QString& left_root, const QString& right_root) {
    recent_.record_recent(QStringLiteral("left"), left_root);
    recent_.record_recent(QStringLiteral("right"), right_root);
    // The checks have passed and the roots are the run's: the records begin here.
    if (records_) {
        records_->write_header(left_root, right_root, !ignore_content_);
    }
}

void ConsoleRunView::write_records(OutputFormat format, ResultRecords::Identical identical,
                                   const CompareState& state) {
    records_ = std::make_unique<ResultRecords>(
        format, identical, [this](const char* data, qsizetype size) { return write(data, size); });
    records_state_ = &state;
}

void ConsoleRunView::finish_records(bool stopped) {
    if (records_) {
        records_->write_decided(*records_state_);
        records_->write_summary(*records_state_, stopped);
    }
}

void ConsoleRunView::update_log(const QString& line) {
    if (keep_log_) {
        log_ += line;
        log_ += QLatin1StringView("\r\n");
    }
    if (records_) {
        records_->write_decided(*records_state_);
        return;
    }
    if (line.contains(u'\r')) {
        QString lf = line;
        lf.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
        text_.append(lf);
    } else {
        text_.append(line);
    }
    text_.append(u"\n");
}

bool ConsoleRunView::flush() {
    if (records_) {
        records_->write_decided(*records_state_);
        records_->flush();
    }
    // The text goes on after this: finish() only hands on what is gathered.
    text_.finish();
    if (!failed_ && std::fflush(out_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

}  // namespace quorlin
