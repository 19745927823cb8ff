// GlobalAlloc and GlobalFree for builds without Win32: the C heap, zero-filled
// on request. Any thread may call them.
#include "shell/platform/platform.h"

#include <stdlib.h>
#include <string.h>

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // Win32 serves a zero-byte request with a valid block; so do we.
  void* block = malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr && (flags & GMEM_ZEROINIT) != 0) memset(block, 0, bytes == 0 ? 1 : bytes);
  return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  free(block);
  return nullptr;  // Win32 returns null on success
}
