// GlobalAlloc and GlobalFree for the loader tests: the C heap, with a count
// of live blocks (to see that a refused file leaves nothing behind), the
// largest request, and an allocation that can be made to fail. Test code, one
// thread.
#pragma once

#include <stdint.h>

extern int64_t memory_live_blocks;
extern int64_t memory_allocations;  // successful and failed requests since the last reset
extern int64_t memory_fail_at;  // request index that fails; -1 none
// The largest request since the last reset. Requests above 256 MB fail: no
// fixture needs that much, and a wrong bound must not take the machine's.
extern uint64_t memory_largest_request;

void ResetMemoryCounts();
