// Renders a song through Debian's libopenmpt (a black box, run through its
// public C API) as the reference of how the tracker plays it: 44100 Hz 16-bit
// stereo with linear interpolation, once through the song, all channels or
// one soloed (the others muted through the library's interactive extension).
// Test code, one thread at a time per call; links libopenmpt.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

constexpr int32_t REFERENCE_RATE = 44100;
// Once through, the library renders this much past the pass's last tick
// (measured: 4410 frames on every song tried, at any speed and BPM). Its
// estimate of the pass, pass_seconds, counts ticks of 110250 / BPM samples
// while it renders whole samples per tick, so only the render gives the
// length it plays.
constexpr int64_t REFERENCE_TAIL_FRAMES = 4410;

struct ReferenceRender {
  std::vector<int16_t> pcm;  // interleaved stereo
  int32_t channels;  // the song's
  double pass_seconds;  // one pass through the song, as the library estimates it
  int64_t pass_frames;  // one pass as rendered (the tail left out); -1 when the render was cut short
  double last_row_seconds;  // one row's length at the song's end (speed × 2.5 / BPM)
};

// `solo`: -1 for every channel. `max_seconds` <= 0: the whole pass. False
// with a reason when the library cannot load the song.
bool RenderReference(const std::vector<uint8_t>& song, int32_t solo, double max_seconds, ReferenceRender* out,
                     std::string* error);
