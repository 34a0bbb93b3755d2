// The worker thread's scheduling: its priority from a "Thread Level" and its number for messages.
#pragma once
#include <cstdint>

namespace crv {

// Sets the calling thread's priority: 0 lowest (nice 19), 1 normal (unchanged), 2 highest (the
// highest the system allows, unchanged when it refuses); other values change nothing. Returns
// 1 when the priority is as asked, 0 when the system refused.
int SetCurrentThreadLevel(uint32_t level);

// The calling thread's nice value (19 lowest ... -20 highest).
int CurrentThreadNice();

// The system's number of the calling thread.
uint32_t CurrentThreadId();

}  // namespace crv
