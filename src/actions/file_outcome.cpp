/*
 * Turns a file's outcome into the words the log shows, and closes or hands over system handles so
 * that each held one is closed once, through the system-call seam.
 */
#include "actions/file_outcome.h"

#include "platform/system_calls.h"

#include <cstring>
#include <utility>

namespace quorlin {

// The texts start in lower case and have no full stop, as failed_line() sets them between a colon
// and a full stop.
QString reason_text(const FileResult& result) {
    switch (result.outcome) {
        case FileOutcome::Done:
            break;
        case FileOutcome::Changed:
            return QStringLiteral("it changed since it was compared");
        case FileOutcome::LinkInPath:
            return QStringLiteral("a link stands in its path");
        case FileOutcome::SpecialTarget:
            return QStringLiteral("the file there is not a plain file");
        case FileOutcome::LeavesRoot:
            return QStringLiteral("its name leads out of the folder");
        case FileOutcome::NoTrash:
            return QStringLiteral("no trash can take the file there; it is left as it is");
        case FileOutcome::Mismatch:
            return QStringLiteral("the copy did not match it and was removed");
        case FileOutcome::Cancelled:
            return QStringLiteral("cancelled");
        case FileOutcome::Failed:
            return QString::fromLocal8Bit(std::strerror(result.error));
    }
    // Done ends here with an empty text.
    return QString();
}

Fd::~Fd() {
    if (fd_ >= 0) {
        system_calls().close(fd_);
    }
}

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this check a self-move would close the handle and then keep its dead number.
    if (this != &other) {
        if (fd_ >= 0) {
            system_calls().close(fd_);
        }
        // release() leaves other at -1, so its destructor closes nothing.
        fd_ = other.release();
    }
    return *this;
}

}  // namespace quorlin
