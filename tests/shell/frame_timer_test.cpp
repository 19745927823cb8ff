// The frame timer on a counter that moves only when the test moves it.
#include <gtest/gtest.h>

#include "shell/frame_timer.h"
#include "tests/support/fake_clock/fake_clock.h"

namespace {

TEST(FrameTimerTest, ReadsZeroUntilTheFirstUpdate) {
  SetFakeSeconds(12.0);
  FrameTimer* timer = CreateFrameTimer();
  ASSERT_NE(timer, nullptr);
  SetFakeSeconds(20.0);
  EXPECT_EQ(timer->total_seconds, 0.0f);
  EXPECT_EQ(timer->lap_seconds, 0.0f);
  delete timer;
}

TEST(FrameTimerTest, LapsAndTotalFollowTheCounter) {
  SetFakeSeconds(100.0);
  FrameTimer* timer = CreateFrameTimer();
  SetFakeSeconds(102.5);
  timer->Update();
  EXPECT_FLOAT_EQ(timer->total_seconds, 2.5f);
  EXPECT_FLOAT_EQ(timer->lap_seconds, 2.5f);
  timer->Update();  // at once: an empty lap, the same total
  EXPECT_NEAR(timer->lap_seconds, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(timer->total_seconds, 2.5f);
  SetFakeSeconds(102.75);
  timer->Update();
  EXPECT_FLOAT_EQ(timer->lap_seconds, 0.25f);
  EXPECT_FLOAT_EQ(timer->total_seconds, 2.75f);
  delete timer;
}

TEST(FrameTimerTest, CallOverheadComesOffTheLapButNotTheTotal) {
  SetFakeSeconds(10.0);
  FrameTimer* timer = CreateFrameTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->call_overhead, 0.0);  // this counter does not move between readings
  timer->call_overhead = 1000.0;  // one reading costing a millisecond
  SetFakeSeconds(10.5);
  timer->Update();
  EXPECT_FLOAT_EQ(timer->lap_seconds, 0.499f);
  EXPECT_FLOAT_EQ(timer->total_seconds, 0.5f);
  timer->Update();  // at once: the lap comes out below zero
  EXPECT_FLOAT_EQ(timer->lap_seconds, -0.001f);
  EXPECT_FLOAT_EQ(timer->total_seconds, 0.5f);
  delete timer;
}

TEST(FrameTimerTest, ANewTimerStartsAgainFromZero) {
  SetFakeSeconds(5.0);
  FrameTimer* first = CreateFrameTimer();
  SetFakeSeconds(65.0);
  first->Update();
  EXPECT_FLOAT_EQ(first->total_seconds, 60.0f);
  delete first;
  FrameTimer* second = CreateFrameTimer();
  SetFakeSeconds(65.5);
  second->Update();
  EXPECT_FLOAT_EQ(second->total_seconds, 0.5f);
  delete second;
}

}  // namespace
