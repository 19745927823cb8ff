// A counting platform allocator for the loader tests, linked in place of the
// real one. Test code, one thread; depends on the C heap.
#include "tests/replayer_loader/counting_memory.h"

#include <stdlib.h>
#include <string.h>

#include "shell/platform/platform.h"

int64_t memory_live_blocks = 0;
int64_t memory_allocations = 0;
int64_t memory_fail_at = -1;
uint64_t memory_largest_request = 0;

namespace {
constexpr uint64_t REQUEST_LIMIT = 256u << 20;
}  // namespace

void ResetMemoryCounts() {
  memory_allocations = 0;
  memory_fail_at = -1;
  memory_largest_request = 0;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  const int64_t index = memory_allocations++;
  if (bytes > memory_largest_request) memory_largest_request = bytes;
  if (index == memory_fail_at || bytes > REQUEST_LIMIT) return nullptr;
  const size_t size = bytes == 0 ? 1 : bytes;
  void* block = malloc(size);
  if (block == nullptr) return nullptr;
  if ((flags & GMEM_ZEROINIT) != 0) memset(block, 0, size);
  ++memory_live_blocks;
  return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (block != nullptr) --memory_live_blocks;
  free(block);
  return nullptr;
}
