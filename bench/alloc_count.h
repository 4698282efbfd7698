// Counts heap allocations (malloc family and operator new) made while counting is on.
#pragma once

#include <cstdint>

// Allocations since alloc_count_start(): by every thread of the process (driver worker threads
// included), by the thread that started counting, and those called directly from the program's
// own code (the executable: yardloop's libraries and the bench) rather than from a shared library.
struct AllocCounts {
    std::uint64_t all_threads;
    std::uint64_t this_thread;
    std::uint64_t own_code;
};

// False when the build has no counting hook (sanitizer builds bring their own allocator).
bool alloc_count_available();

// Zeroes the counters and starts counting; the calling thread is the one whose count is kept apart.
void alloc_count_start();

// Stops counting and returns what was counted since alloc_count_start().
AllocCounts alloc_count_stop();
