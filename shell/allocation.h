// The shell's general allocation pair over the platform allocator. Any thread.
#pragma once

#include <stddef.h>

// Zero-filled memory, or null when the platform has none; 0 bytes are served as 1.
void* AllocZeroed(size_t size);
// Releases a block of AllocZeroed; null is ignored.
void FreeBlock(void* block);
