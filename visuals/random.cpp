// NextRandom: a mixing step on one 32-bit word of state. Main thread only.
// The step rotates the state right by 11 through a 33-bit ring (the state and
// one carry bit). The carry fed into that ring is always 0 here: nothing
// depends on a particular sequence, and a fixed carry keeps it reproducible.
#include "visuals/random.h"

uint32_t random_state = RANDOM_SEED;

int32_t NextRandom() {
  const uint32_t s = random_state;
  const uint32_t carry_in = 0;
  const uint32_t d = (s >> 11) | (carry_in << 21) | ((s & 0x3FFu) << 22);
  const uint32_t carry_out = (s >> 10) & 1u;
  uint32_t a = s + 0x11u + carry_out;
  a ^= d & 0xFFFFu;
  a *= d;
  a ^= d;
  random_state = a;
  return static_cast<int32_t>(a);
}
