#include "memory.h"

#include <atomic>
#include <cstdlib>

// Atomic, since sorvane-cook decodes a long text on several threads.
static std::atomic<unsigned long> allocationsUntilFailure; // 0: no failure planned
static std::atomic<long> liveBlocks;
static std::atomic<unsigned long> allocations;

// True when the allocation being made is the one a test asked to fail.
static bool plannedFailure() {
    ++allocations;
    unsigned long left = allocationsUntilFailure.load();
    while (left != 0 && !allocationsUntilFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

void* engineAlloc(std::size_t size) {
    if (plannedFailure())
        return nullptr;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block)
        ++liveBlocks;
    return block;
}

void* engineRealloc(void* block, std::size_t size) {
    if (plannedFailure())
        return nullptr;
    void* grown = std::realloc(block, size == 0 ? 1 : size);
    if (grown && !block)
        ++liveBlocks;
    return grown;
}

void engineFree(void* block) {
    if (!block)
        return;
    --liveBlocks;
    std::free(block);
}

void failAllocation(unsigned long nth) {
    allocationsUntilFailure = nth;
}

long engineLiveBlocks() {
    return liveBlocks;
}

unsigned long engineAllocations() {
    return allocations;
}
