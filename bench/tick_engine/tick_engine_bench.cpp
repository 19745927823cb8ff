// Times AdvanceTick, with the voice update of every channel, on a song whose
// 32 channels all run notes, vibrato, tone portamento, arpeggio, slides and a
// looping volume envelope. Single-threaded; no mixing, no device.
#include <stdio.h>

#include <chrono>

#include "audio/mix_loop.h"
#include "audio/voice.h"
#include "replayer/module.h"
#include "replayer/tick_engine.h"

namespace {

constexpr int ROWS = 64;
// At speed 6 the pattern lasts 64 * 6 = 384 ticks, so the timed run goes round it about 5208
// times.
constexpr int TICKS = 2000000;

// Static storage starts at zero and BuildSong relies on it: order_table[0] names pattern 0 and
// sample_map sends each note to slot 0. FreeModule must not be given this module, since it calls
// GlobalFree on the module and its parts.
Module module;
Pattern pattern;
PatternCell cells[ROWS * MAX_CHANNELS];
Instrument instrument;
Sample sample;
int16_t frames[4096 + 8];

void BuildSong() {
  module.patterns = &pattern;
  module.pattern_slots = 1;
  module.song_length = 1;
  module.channel_count = MAX_CHANNELS;
  module.instruments = &instrument;
  module.instrument_count = 1;
  module.module_flags = LINEAR_FREQUENCIES;
  module.default_speed = 6;
  module.default_bpm = 125;
  module.initial_global_volume = 64;
  module.tick_handler = AdvanceTick;
  pattern.row_count = ROWS;
  pattern.cells = cells;

  sample.data = frames;
  sample.length = 4096;
  sample.loop_length = 4096;
  sample.volume = 48;
  sample.panning = 128;
  sample.bits = 16;
  sample.loop_kind = LOOP_FORWARD;
  instrument.sample_count = 1;
  instrument.samples[0] = &sample;
  for (int slot = 1; slot < MAX_INSTRUMENT_SAMPLES; ++slot) instrument.samples[slot] = &silent_sample;
  const EnvelopePoint points[] = {{0, 0}, {4, 64}, {12, 32}, {20, 48}, {40, 0}};
  for (int i = 0; i < 5; ++i) instrument.volume_points[i] = points[i];
  instrument.volume_point_count = 5;
  instrument.volume_envelope_flags = ENVELOPE_ON | ENVELOPE_LOOP;
  // The loop runs between points 2 and 3, ticks 12 to 20 and values 32 to 48, so a held note does
  // not reach the closing zero at tick 40.
  instrument.volume_loop_start_point = 2;
  instrument.volume_loop_end_point = 3;
  instrument.fadeout = 256;

  const PatternCell effects[] = {{0, 0, 0, 4, 0x6A}, {0, 0, 0, 3, 0x08}, {0, 0, 0, 0, 0x47},
                                 {0, 0, 0x65, 10, 0x02}, {0, 0, 0xE2, 1, 0x03}, {0, 0, 0xB8, 2, 0x03}};
  for (int row = 0; row < ROWS; ++row) {
    for (int c = 0; c < MAX_CHANNELS; ++c) {
      // Indexing by row + c puts all six effects into each row and moves a channel to the next
      // effect on each row.
      PatternCell cell = effects[(row + c) % 6];
      if ((row + c) % 4 == 0) {
        // Notes stay within 37 to 72: row 1, channel 3 gives 37 + (7 + 15) % 36 = 59.
        cell.note = static_cast<uint8_t>(37 + (row * 7 + c * 5) % 36);
        cell.instrument = 1;
      }
      // 9 % 4 is 1, so a key-off never replaces a note set just above.
      if ((row + c) % 16 == 9) cell.note = NOTE_KEY_OFF;
      cells[row * MAX_CHANNELS + c] = cell;
    }
  }
}

}  // namespace

int main() {
  BuildSong();
  ResetPlayback(&module);
  // This is more than two passes of the pattern, so each channel has met notes before the clock
  // starts.
  for (int i = 0; i < 1000; ++i) AdvanceTick(&module);  // warm-up
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < TICKS; ++i) AdvanceTick(&module);
  auto end = std::chrono::steady_clock::now();
  double seconds = std::chrono::duration<double>(end - start).count();
  double ns_per_tick = seconds * 1e9 / TICKS;
  // At 122 BPM a tick is 903 frames of 44100 Hz, 20.5 ms of sound.
  double ticks_per_second_of_sound = 44100.0 / 903.0;
  printf("tick engine: %d ticks of %d channels in %.3f s\n", TICKS, MAX_CHANNELS, seconds);
  printf("  %.1f ns per tick, %.1f ns per channel-tick\n", ns_per_tick, ns_per_tick / MAX_CHANNELS);
  // At 1000 ns per tick, 48.84 ticks take 48.84 us of each second, printed as 0.00488 %.
  printf("  share of real time at 122 BPM: %.5f %%\n", ns_per_tick * ticks_per_second_of_sound * 1e-9 * 100.0);
  printf("  (position: order %d row %d, voice 0 frequency %d)\n", module.order, module.row, voices[0].frequency);
  return 0;
}
