#include "main_window/console_run_view.h"

#include <algorithm>

namespace quorlin {

namespace {

// Gathered bytes are handed on once there are this many.
constexpr qsizetype kBlock = qsizetype{1} << 16;

}  // namespace

ConsoleRunView::ConsoleRunView(QString left, QString right, bool ignore_content, std::FILE* out,
                               KeepLog keep)
    : left_(std::move(left)),
      right_(std::move(right)),
      ignore_content_(ignore_content),
      out_(out),
      keep_log_(keep == KeepLog::Yes),
      encoder_(QStringConverter::System, QStringConverter::Flag::Stateless) {}

ConsoleRunView::~ConsoleRunView() {
    flush();
}

void ConsoleRunView::append(QStringView text) {
    const qsizetype need = encoder_.requiredSpace(text.size());
    if (bytes_.size() - size_ < need) {
        bytes_.resize(std::max({bytes_.size() * 2, size_ + need, kBlock * 2}));
    }
    size_ = encoder_.appendToBuffer(bytes_.data() + size_, text) - bytes_.constData();
}

void ConsoleRunView::update_log(const QString& line) {
    if (keep_log_) {
        log_ += line;
        log_ += QLatin1StringView("\r\n");
    }
    if (line.contains(u'\r')) {
        QString lf = line;
        lf.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
        append(lf);
    } else {
        append(line);
    }
    append(u"\n");
    if (size_ >= kBlock) {
        flush();
    }
}

bool ConsoleRunView::flush() {
    if (size_ > 0) {
        if (!failed_ && std::fwrite(bytes_.constData(), 1, static_cast<std::size_t>(size_), out_) !=
                            static_cast<std::size_t>(size_)) {
            failed_ = true;
        }
        size_ = 0;
    }
    if (!failed_ && std::fflush(out_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

}  // namespace quorlin
