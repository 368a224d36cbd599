/*
 * Runs a function as an ordinary user and brings its bytes back. For root this takes a forked
 * child that drops its groups and ids, runs the function and sends the result through a pipe; the
 * parent reads to the end and then checks the exit status. Any other user gets a direct call.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace quorlin::testing {

namespace {

constexpr unsigned kNobody = 65534;

bool write_all(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A pipe may take only part of the data, so the loop goes on from where the last write
        // stopped.
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

}  // namespace

unsigned unprivileged_uid() {
    return ::geteuid() == 0 ? kNobody : ::geteuid();
}

std::optional<QByteArray> run_unprivileged(const std::function<QByteArray()>& body) {
    if (::geteuid() != 0) {
        return body();
    }
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipe_fds[0]);
        // Groups first: once the uid is dropped they can no longer be changed.
        const bool dropped = ::setgroups(0, nullptr) == 0 &&
                             ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                             ::setresuid(kNobody, kNobody, kNobody) == 0;
        // If dropping privileges failed, body is not run at all and the child exits with 1.
        const bool ok = dropped && write_all(pipe_fds[1], body());
        // _exit: the child must not run the test's destructors (they would remove its files).
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    QByteArray out;
    char buffer[4096];
    for (;;) {
        // Reading comes before waiting: a child with more output than the pipe holds could not
        // exit until someone drains it.
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        out.append(buffer, n);
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Partial output from a child that failed or was killed is discarded; an empty array with
    // status 0 is a real result.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
}

}  // namespace quorlin::testing
