// GlobalAlloc and GlobalFree for the output tests: the C heap, with a count
// of live blocks and one allocation that fails on request. Main thread only
// while a failure is armed (the player thread allocates nothing).
#include "tests/audio_output/failing_memory.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

namespace {
std::atomic<int> live_blocks{0};
std::atomic<int> allocations_until_failure{-1};
}  // namespace

void FailAllocationAfter(int successful_allocations) { allocations_until_failure.store(successful_allocations); }

int LiveBlocks() { return live_blocks.load(); }

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  int until = allocations_until_failure.load();
  if (until == 0) {
    allocations_until_failure.store(-1);
    return nullptr;
  }
  if (until > 0) allocations_until_failure.store(until - 1);
  size_t size = bytes == 0 ? 1 : bytes;
  void* block = malloc(size);
  if (block == nullptr) return nullptr;
  if ((flags & GMEM_ZEROINIT) != 0) memset(block, 0, size);
  live_blocks.fetch_add(1);
  return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (block != nullptr) live_blocks.fetch_sub(1);
  free(block);
  return nullptr;
}
