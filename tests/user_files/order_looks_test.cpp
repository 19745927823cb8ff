// The looks a song's orders bring, over the order sequence the engine plays:
// songs of 1, 2, 3 and 40 orders, restart at 0 and elsewhere, orders skipped
// by a slow frame, and the built-in song's three triggers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "visuals/timeline_looks.h"

namespace {

// The orders heard through `passes` passes of a song: 0 to the end, then from
// the restart position to the end again.
std::vector<int> HeardOrders(int song_length, int restart, int passes) {
  std::vector<int> orders;
  for (int pass = 0; pass < passes; ++pass) {
    for (int order = pass == 0 ? 0 : restart; order < song_length; ++order) orders.push_back(order);
  }
  return orders;
}

// One letter per heard order: S start, F flash, E end, - none.
std::string Looks(const std::vector<int>& orders, int song_length) {
  std::string looks;
  int previous = -1;
  for (int order : orders) {
    const OrderLook look = LookForOrder(order, previous, song_length);
    looks += look == LOOK_START ? 'S' : look == LOOK_FLASH ? 'F' : look == LOOK_END ? 'E' : '-';
    previous = order;
  }
  return looks;
}

TEST(OrderLooks, FollowTheSongsShape) {
  const std::string whole_forty = "S" + std::string(38, 'F') + "E";
  const struct {
    int song_length;
    int restart;
    std::string looks;  // over three passes
  } cases[] = {
      {1, 0, "SSS"},  // one order starts and loops; it is never the end
      {2, 0, "SESESE"},
      {3, 0, "SFESFESFE"},  // the built-in song: orders 0, 1, 2
      {3, 2, "SFESS"},  // restart on the last order: each pass is a loop
      {40, 0, whole_forty + whole_forty + whole_forty},
      {40, 37, whole_forty + "SFE" + "SFE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Looks(HeardOrders(c.song_length, c.restart, 3), c.song_length), c.looks)
        << c.song_length << " orders, restart " << c.restart;
  }
}

TEST(OrderLooks, SkippedOrdersAndOrdersOutsideTheSong) {
  // A frame longer than an order: 0, then 2 of 40 is a change, 39 the end.
  EXPECT_EQ(Looks({0, 2, 39, 5}, 40), "SFES");
  // Jumping straight to the last order of the built-in song still ends it.
  EXPECT_EQ(Looks({0, 2, 0}, 3), "SES");
  // No song (the queries' zeros): read as the built-in song's three orders.
  EXPECT_EQ(Looks({0, 1, 2, 3}, 0), "SFE-");
  EXPECT_EQ(LookForOrder(-1, -1, 3), LOOK_NONE);
  EXPECT_EQ(LookForOrder(3, 2, 3), LOOK_NONE);
}

}  // namespace
