// Sharing work among threads. The tool shares a long text among threads where
// it is built with them: on POSIX, where CMake adds the files that do it
// (shared_work.cpp, parallel_read.cpp, parallel_cook.cpp) and sets
// SORVANE_THREADED. The Windows tool reads and cooks on one thread. What those
// files define is named only in branches of `if constexpr (threaded)`, which a
// build without them discards and so needs no definition of.
#pragma once

#include <cstddef>
#include <exception>
#include <latch>
#include <thread>
#include <vector>

inline constexpr bool threaded = SORVANE_THREADED != 0;

// A text at least this long is read by several threads and decoded by
// several; below it, starting threads costs more than it saves.
inline constexpr std::size_t parallelFrom = 1024 * 1024;

// The processors that the tool may run on (taskset and cpusets narrow them),
// at most eight.
unsigned threadsToUse();

// Runs job on count threads at once, count - 1 of their own and this one, each
// taking work until none is left; with fewer to be had (a process limit,
// memory), those there are take it all. The threads start work once all are
// made: making one takes the lock on the address space that every page fault
// holds a while, so it would wait for the faults of those already at work.
template <typename Job> void runShared(unsigned count, const Job& job) {
    std::latch made(1);
    std::vector<std::thread> threads;
    try {
        threads.reserve(count - 1);
        while (threads.size() + 1 < count)
            threads.emplace_back([&made, &job] {
                made.wait();
                job();
            });
    } catch (const std::exception&) {
    }
    made.count_down();
    job();
    for (std::thread& thread : threads)
        thread.join();
}
