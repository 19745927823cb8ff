// Which look a heard order brings, from the song's shape: the first order's
// look at the start and again when the song loops, the flash and zoom on each
// later order, the end look on the last order. Main thread (the frame
// function); pure, no state of its own.
#pragma once

// The looks are named for the built-in song's orders that bring them.
enum OrderLook {
  LOOK_NONE = -1,
  LOOK_START = 0,  // bands, badge and noise on, boot screen off, flash and zoom
  LOOK_FLASH = 1,  // flash and zoom
  LOOK_END = 2,  // quieter noise, end text, red ground, fade out
};

// `previous_order` is the order heard before (-1 before the first); an order
// not after it (the song wrapped to its restart position, or an order heard
// again from row 0) is a loop. A song of one order starts and loops, so it
// never shows the end look. song_length below 1 (no song) reads as 3.
OrderLook LookForOrder(int order, int previous_order, int song_length);
