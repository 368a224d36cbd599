#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::bench {

// Wall time from construction (or the last restart) on the steady clock.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    void restart() { start_ = std::chrono::steady_clock::now(); }
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// The peak resident memory of this process so far, in MiB (getrusage's ru_maxrss).
double peak_mib();

// A figure of /proc/self/status in KiB (VmRSS, VmHWM...), or -1 where there is none.
long status_kib(const char* key);
// Starts a new peak (VmHWM) at the present resident size.
void reset_peak();

// One line of key=value fields on standard output, the form bench/run reads from every bench
// program: "wall_s=0.412 peak_mib=88.1 files=400000". Values are printed as given.
using Metrics = std::vector<std::pair<std::string, std::string>>;
void print_metrics(const Metrics& fields);

// Seconds and MiB in the precision the lines use.
std::string format_seconds(double seconds);
std::string format_mib(double mib);

}  // namespace quorlin::bench
