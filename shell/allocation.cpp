// AllocZeroed and FreeBlock: GlobalAlloc with GMEM_ZEROINIT, and GlobalFree.
#include "shell/allocation.h"

#include "shell/platform/platform.h"

void* AllocZeroed(size_t size) { return GlobalAlloc(GMEM_ZEROINIT, size == 0 ? 1 : size); }

void FreeBlock(void* block) {
  if (block != nullptr) GlobalFree(block);
}
