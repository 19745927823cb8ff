// The order-to-look table (see timeline_looks.h). Main thread; pure.
#include "visuals/timeline_looks.h"

namespace {

enum OrderStep { STEP_FIRST, STEP_LOOP, STEP_LAST, STEP_NEXT, STEP_COUNT };

// The one place where a song's structure meets the looks. For the built-in
// song of three orders this gives its triggers: 0 start, 1 flash, 2 end.
constexpr OrderLook LOOK_FOR_STEP[STEP_COUNT] = {
    LOOK_START,  // STEP_FIRST
    LOOK_START,  // STEP_LOOP
    LOOK_END,  // STEP_LAST
    LOOK_FLASH,  // STEP_NEXT
};

OrderStep StepOf(int order, int previous_order, int song_length) {
  if (previous_order < 0) return STEP_FIRST;
  if (order <= previous_order) return STEP_LOOP;
  if (order == song_length - 1) return STEP_LAST;
  return STEP_NEXT;
}

}  // namespace

OrderLook LookForOrder(int order, int previous_order, int song_length) {
  if (order < 0) return LOOK_NONE;
  if (song_length < 1) song_length = 3;
  if (order >= song_length) return LOOK_NONE;
  return LOOK_FOR_STEP[StepOf(order, previous_order, song_length)];
}
