/*
 * Counts the processors the scheduler allows; the lower clamp turns hardware_concurrency's 0,
 * meaning unknown, into 1.
 */
#include "shared_work.h"

#include <algorithm>
#include <sched.h>

unsigned threadsToUse() {
    cpu_set_t allowed;
    const unsigned count = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                               ? static_cast<unsigned>(CPU_COUNT(&allowed))
                               : std::thread::hardware_concurrency();
    return std::clamp(count, 1u, 8u);
}
