// Counts the allocations of every thread while counting is on: GlobalAlloc
// (this test's memory service, over the C heap), operator new, and the C
// heap's malloc family where no sanitizer owns it. Test code; the counters
// are atomic because the player thread allocates (or must not) too.
#pragma once

#include <stdint.h>

struct AllocationCounts {
  int64_t global_alloc;
  int64_t operator_new;
  int64_t c_heap;  // malloc, calloc, realloc, aligned variants
  // The calls above made from this executable's own code (the program's
  // libraries are linked into it) with no GL driver code on the stack.
  int64_t operator_new_by_program;
  int64_t c_heap_by_program;
};

// Whether the malloc family is counted in this build.
bool CountsCHeap();
void StartCountingAllocations();
AllocationCounts StopCountingAllocations();
