// NextRandom: reproducible, never stuck, and spread over the remainders its
// callers take, negative ones included.
#include <gtest/gtest.h>

#include <set>

#include "visuals/random.h"

namespace {

// The step as the rotation through a 33-bit ring (carry bit above the state)
// that it stands for, with the carry-in 0.
uint32_t RingStep(uint32_t s) {
  uint64_t ring = s;  // bit 32 is the carry, 0 on entry
  for (int i = 0; i < 11; ++i) ring = (ring >> 1) | ((ring & 1) << 32);
  const uint32_t d = static_cast<uint32_t>(ring);
  const uint32_t carry = static_cast<uint32_t>(ring >> 32);
  uint32_t a = s + 0x11 + carry;
  a = (a & 0xFFFF0000u) | ((a ^ d) & 0xFFFFu);
  return (a * d) ^ d;
}

TEST(NextRandom, FollowsTheRotateThroughCarryStepFromTheLoadSeed) {
  random_state = RANDOM_SEED;
  uint32_t model = RANDOM_SEED;
  for (int i = 0; i < 1000; ++i) {
    model = RingStep(model);
    ASSERT_EQ(static_cast<uint32_t>(NextRandom()), model) << "step " << i;
    ASSERT_EQ(random_state, model);
  }
}

TEST(NextRandom, ZeroStateStaysZero) {
  random_state = 0;
  EXPECT_EQ(NextRandom(), 0);
  EXPECT_EQ(NextRandom(), 0);
  EXPECT_EQ(random_state, 0u);
}

// From the load seed the carry-0 sequence runs 1022 steps into a cycle of
// 34155 states: longer than the draws of one frame of stripes at 1080 rows
// (at most 5 per row and 3 more), so no frame repeats its own pattern.
TEST(NextRandom, NoRepeatWithinAFrameOfDrawsAndEveryRemainderOccurs) {
  random_state = RANDOM_SEED;
  std::set<uint32_t> seen;
  std::set<int> by4, by8, by256;
  constexpr int DRAWS = 5 * 1080 + 3;
  for (int i = 0; i < DRAWS; ++i) {
    const int32_t r = NextRandom();
    seen.insert(static_cast<uint32_t>(r));
    by4.insert(r % 4);
    by8.insert(r % 8);
    by256.insert(r % 256);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(DRAWS));
  // Remainders keep the dividend's sign: -3..3 and -7..7 all appear.
  EXPECT_EQ(by4.size(), 7u);
  EXPECT_EQ(by8.size(), 15u);
  EXPECT_GT(by256.size(), 400u);
}

}  // namespace
