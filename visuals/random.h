// The visuals' one source of randomness: noise offsets and loading stripes.
// Main thread only. No seeding: the same sequence on every run.
#pragma once

#include <stdint.h>

constexpr uint32_t RANDOM_SEED = 0xD000D49Du;

extern uint32_t random_state;

// Steps the state and returns it as a signed value; callers reduce it with %,
// which keeps the sign, so a remainder by n lies in -(n-1)..n-1.
int32_t NextRandom();
