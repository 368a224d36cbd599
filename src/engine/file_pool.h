#pragma once

#include <QThreadPool>

namespace quorlin {

// The one pool of helper threads for all file work of a run: listing folders ahead of the scan,
// probing files and reading blocks ahead of the main loop. Helpers only read, through the const
// FileSystem, into buffers of their own; the window's thread decides everything that shows.
//
// Its size comes from the cores the process may use (an affinity mask or a container can make them
// fewer than the machine has); none on a single core, where the main thread does all the work.
QThreadPool& file_pool();

// The helpers file_pool() starts at most.
int file_pool_threads();

}  // namespace quorlin
