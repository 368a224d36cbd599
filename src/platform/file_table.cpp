#include "platform/file_table.h"

#include "platform/system_calls.h"

#ifdef __linux__
#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <vector>
#endif

namespace quorlin {

namespace {

#ifdef __linux__
bool take_own_table() {
    const SystemCalls& calls = system_calls();
    if (calls.unshare_files() != 0) {
        return false;
    }
    // The new table starts as a copy of the process's: close the copies, so that this thread
    // keeps no file of another open. Standard input, output and error stay for diagnostics.
    if (calls.close_range(3, UINT_MAX) != 0) {
        // An older system: the handles the copy holds, as it lists them.
        std::vector<int> held;
        if (DIR* dir = calls.opendir("/proc/thread-self/fd")) {
            while (const dirent* entry = calls.readdir(dir)) {
                const int fd = std::atoi(entry->d_name);
                if (fd > 2 && fd != ::dirfd(dir)) {
                    held.push_back(fd);
                }
            }
            calls.closedir(dir);
        }
        for (const int fd : held) {
            calls.close(fd);
        }
    }
    return true;
}
#endif

// Whether the calling thread has asked for a table of its own, and what it got.
enum class Table { Shared, Own, Refused };
thread_local Table this_thread_table = Table::Shared;

}  // namespace

bool own_file_table() {
#ifdef __linux__
    if (this_thread_table == Table::Shared) {
        this_thread_table = take_own_table() ? Table::Own : Table::Refused;
    }
#endif
    return this_thread_table == Table::Own;
}

bool has_own_file_table() {
    return this_thread_table == Table::Own;
}

}  // namespace quorlin
