/*
 * Writes the run's log to a C stream through ExportText, which gathers the text and hands blocks
 * of bytes to write(). The first failed write or flush sets failed_, after which nothing more is
 * written and each flush() returns false.
 */
#include "main_window/console_run_view.h"

#include <utility>

namespace quorlin {

namespace {

// Gathered bytes are handed on in blocks of about this many.
constexpr qsizetype kBlock = qsizetype{1} << 16;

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
    // Lines logged after the last flush() still go out here, so the stream must outlive the view.
    flush();
}

bool ConsoleRunView::write(const char* data, qsizetype size) {
    if (!failed_ && std::fwrite(data, 1, static_cast<std::size_t>(size), out_) !=
                        static_cast<std::size_t>(size)) {
        failed_ = true;
    }
    return !failed_;
}

void ConsoleRunView::update_log(const QString& line) {
    if (keep_log_) {
        log_ += line;
        log_ += QLatin1StringView("\r\n");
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
    // The text goes on after this: finish() only hands on what is gathered.
    text_.finish();
    // fwrite may only fill the stream's own buffer, so an error can first show here.
    if (!failed_ && std::fflush(out_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

}  // namespace quorlin
