#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

namespace quorlin::testing {

// Runs body without the privileges that let root read any file, so that a file without read
// permission really cannot be read: as root (CI), in a forked child that switches to the user
// "nobody" for good; otherwise in this process. Returns what body returned, or std::nullopt when
// the child could not be started or did not finish. The child shares nothing with the test
// afterwards, so body must only compute and return: assertions belong to the caller.
std::optional<QByteArray> run_unprivileged(const std::function<QByteArray()>& body);

// The uid the child runs as, so that the caller can give it access to a temporary tree.
unsigned unprivileged_uid();

}  // namespace quorlin::testing
