/*
 * Selects Qt's offscreen platform through the environment, treating an empty QT_QPA_PLATFORM as
 * unset.
 */
#include "bench_offscreen.h"

#include <cstdlib>

namespace quorlin::bench {

void use_offscreen_platform() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

}  // namespace quorlin::bench
