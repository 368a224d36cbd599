#pragma once

#include <functional>

namespace quorlin::testing {

// Handles events until the condition holds; false when it still does not after timeout_ms.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);

}  // namespace quorlin::testing
