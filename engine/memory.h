// Every heap block of the engine, and of the programs built on it, goes through
// these calls, so that a test can make any one allocation fail and can see that
// nothing was left allocated afterwards.
#pragma once

#include <cstddef>

void* engineAlloc(std::size_t size);
void* engineRealloc(void* block, std::size_t size);
void engineFree(void* block);

// A block of engineAlloc's, freed on every path out of the scope that holds it.
struct EngineBlock {
    void* block;
    ~EngineBlock() { engineFree(block); }
};

// Makes the nth allocation from now on fail (1: the next one); 0 lets all succeed.
// engineAlloc and engineRealloc both count.
void failAllocation(unsigned long nth);

// Calls of engineAlloc and engineRealloc so far, failed ones included.
unsigned long engineAllocations();

// Blocks handed out and not yet freed; lets tests without a leak checker see leaks.
long engineLiveBlocks();
