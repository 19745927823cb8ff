// An allocator that fails on request, for the output tests' start failures.
#pragma once

#include "shell/platform/platform.h"

// The allocation after the next `successful_allocations` ones returns null;
// later ones succeed again.
void FailAllocationAfter(int successful_allocations);
// Blocks allocated and not yet freed.
int LiveBlocks();
