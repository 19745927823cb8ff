// XM files built in code that keep the mixer busy or walk its edge cases.
// Tool and test code, any thread; written through the XM writer.
#pragma once

#include <stdint.h>

#include <vector>

// 32 channels, every one sounding all the time: looped samples (forward and
// ping-pong), a new note on every row of every channel, so every row swaps
// each channel to its partner voice, which fades out and plays on at gain 0.
std::vector<uint8_t> BuildStressSong();

struct EdgeSong {
  const char* name;
  int channels;
  int bpm;  // 44100 × 2.5 / bpm frames per tick: odd tick lengths cut odd spans
  int loop_type;  // the file's loop type of the looped samples: 1 forward, 2 ping-pong
  int loop_length;  // frames; short loops with high notes step past the whole loop
  int note_every;  // rows between notes on a channel; 1 swaps banks every row
  bool silent_notes;  // some notes on an instrument without samples
  bool volume_slides;  // volume column changes start ramps mid-note
};

// A small song of four orders for one edge case of the table in the tests.
std::vector<uint8_t> BuildEdgeSong(const EdgeSong& edge);
