#pragma once

namespace quorlin {

// The system keeps the open files of a process in one table, and every open and close takes that
// table's lock: threads that open many small files at once spend most of their time waiting on
// it. own_file_table() gives the calling thread a table of its own, so that its opens and closes
// wait for nobody.
//
// A file then is open only in the table of the thread that opened it: a handle opened by another
// thread means nothing in this one, and one opened here means nothing elsewhere. A thread with a
// table of its own therefore uses only the files it opens itself, and closes them itself. The
// files open in the process when the thread takes its table are not kept open by it (standard
// input, output and error excepted), so that a pipe that the program closes still ends.
//
// Once a thread has a table of its own, further calls do nothing. Where the system cannot give a
// thread a table of its own (another system than Linux, or a sandbox that forbids it), the thread
// keeps sharing the process's table, and everything works as before, only the lock is shared.
//
// Buys: content-200k 0.44 s against 0.55 s with one shared table (bench/run content-200k, 4
// cores); 4.83 s against 5.05 s cold.
//
// True when the calling thread has a table of its own.
bool own_file_table();
// True when the calling thread has a table of its own already; asks for none.
bool has_own_file_table();

}  // namespace quorlin
