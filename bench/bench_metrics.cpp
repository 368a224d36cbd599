/*
 * Reads this process's memory figures from the kernel and formats results as one line of text;
 * nothing is kept here between calls, but reset_peak changes what a later status_kib("VmHWM")
 * returns.
 */
#include "bench_metrics.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace quorlin::bench {

double peak_mib() {
    struct rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0.0;
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void print_metrics(const Metrics& fields) {
    std::string line;
    for (const auto& [key, value] : fields) {
        // Keys and values are not escaped, so a space inside one would split the field.
        if (!line.empty()) {
            line += ' ';
        }
        line += key;
        line += '=';
        line += value;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string format_seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

std::string format_mib(double mib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", mib);
    return text;
}

long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    const std::size_t length = std::strlen(key);
    std::string line;
    while (std::getline(status, line)) {
        // The colon check stops a key from matching a longer name; "VmHWM:  2048 kB" then gives
        // 2048, as strtol skips blanks and stops at the unit.
        if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':') {
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
        }
    }
    return -1;
}

void reset_peak() {
    // The temporary stream closes within this statement, so the write is done before returning; a
    // failure goes unreported.
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace quorlin::bench
