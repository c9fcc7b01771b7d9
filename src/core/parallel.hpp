#pragma once
// The threads that the numeric loops of a date share. A loop handed to parallel_ranges is split into
// contiguous parts of its index range; every index is computed by exactly the operations of the loop
// run whole, so the results do not depend on the number of threads. The parts must not stop the run,
// print or touch anything another part touches.

#include <functional>

namespace velkar {

// The number of threads parallel_ranges is to run on: the cores this process may run on (the machine's,
// unless taskset or a batch scheduler gives it fewer), or the count set. It is the count asked for, not
// the threads started: where the system starts fewer, the loops run on those it started.
int thread_count();
// n below 1 returns to the default. Called between loops, from the thread that runs them.
void set_thread_count(int n);

// Calls part(lo, hi) for contiguous parts lo..hi covering first..last once each, on up to thread_count()
// threads (the calling thread among them; fewer when the system starts no more), and returns when every
// part is done. Nothing happens when last < first. Loops are started from one thread at a time; a loop
// started from inside a part runs whole, as one part, on the thread that starts it.
// A part that throws all the same (memory short, say), on whichever thread, ends the loop: a part after it
// in index order that no thread has taken yet is not started, but the parts other threads have taken run
// to their end, and every part before it runs (one of those may throw too). Once every part under way has
// ended, the exception of the first part that threw in index order (the one the loop run whole meets) is
// thrown again on the calling thread.
void parallel_ranges(int first, int last, const std::function<void(int, int)>& part);

} // namespace velkar
