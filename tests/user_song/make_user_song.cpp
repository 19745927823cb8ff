// Writes the song the end-to-end tests hand the intro as a user's: five
// orders of distinct patterns, restart at order 1, a tempo that makes each
// order 1.92 s, with two commands the tracker (whose engine plays a user's
// song) has no action for, E8x and F00. Prints the song frame at which each
// order of the first pass and the loop begins. Test tool, one thread. A second
// version of the song (VERSION 1, 2, ...) has other notes, and ORDERS orders in
// place of five: what a musician saves while the intro watches the file.
//   make_user_song OUT.xm [VERSION [ORDERS]]
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "tools/xm_writer/xm_writer.h"

namespace {

constexpr int CHANNELS = 4;
constexpr int ROWS = 32;
constexpr int DEFAULT_ORDERS = 5;
constexpr int RESTART = 1;
constexpr int SPEED = 3;
constexpr int BPM = 125;
constexpr int RATE = 44100;

XmInstrument Tone(int harmonic) {
  XmInstrument instrument;
  XmSample sample;
  sample.sixteen_bit = true;
  // One period of 64 frames with an overtone, looped: a pitched, steady tone.
  for (int k = 0; k < 64; ++k) {
    const int base = k < 32 ? 9000 : -9000;
    const int overtone = (k * harmonic) % 64 < 32 ? 3000 : -3000;
    sample.frames.push_back(static_cast<int16_t>(base + overtone));
  }
  sample.loop_type = 1;
  sample.loop_start = 0;
  sample.loop_length = 64;
  sample.relative_note = -12;
  instrument.samples = {sample};
  instrument.volume_envelope.points = {{0, 64}, {6, 40}, {40, 24}};
  instrument.volume_envelope.flags = 1;
  return instrument;
}

XmPattern PatternFor(int order, int version) {
  XmPattern pattern;
  pattern.rows = ROWS;
  pattern.cells.resize(ROWS * CHANNELS);
  for (int row = 0; row < ROWS; ++row) {
    for (int channel = 0; channel < CHANNELS; ++channel) {
      if ((row + channel) % 2 != 0 && channel != 0) continue;
      XmCell& cell = pattern.cells[row * CHANNELS + channel];
      cell.note = static_cast<uint8_t>(37 + (row * 5 + channel * 7 + order * 11 + version * 4) % 36);
      cell.instrument = static_cast<uint8_t>(1 + (channel + order) % 3);
      cell.volume_command = static_cast<uint8_t>(0x10 + 24 + (row * 3 + channel * 5) % 40);
      if (channel == 3 && row % 8 == 0) cell.effect = 0x08, cell.effect_param = static_cast<uint8_t>(row * 7);
    }
  }
  // Commands the engine ignores, which the song's sound and timing must not
  // depend on.
  pattern.cells[4 * CHANNELS + 1].effect = 0x0e, pattern.cells[4 * CHANNELS + 1].effect_param = 0x83;
  if (order == 2) pattern.cells[16 * CHANNELS + 2].effect = 0x0f, pattern.cells[16 * CHANNELS + 2].effect_param = 0;
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  const int version = argc > 2 ? atoi(argv[2]) : 0;
  const int orders = argc > 3 ? atoi(argv[3]) : DEFAULT_ORDERS;
  if (argc < 2 || argc > 4 || version < 0 || orders < 2 || orders > 32) {
    fprintf(stderr, "usage: make_user_song OUT.xm [VERSION [ORDERS]]\n");
    return 2;
  }
  XmSong song;
  song.name = version == 0 ? "user song e2e" : "user song e2e, saved again";
  song.channels = CHANNELS;
  song.tempo = SPEED;
  song.bpm = BPM;
  song.restart_position = RESTART;
  for (int order = 0; order < orders; ++order) {
    song.orders.push_back(static_cast<uint8_t>(order));
    song.patterns.push_back(PatternFor(order, version));
  }
  song.instruments = {Tone(3), Tone(5), Tone(7)};
  const std::vector<uint8_t> bytes = WriteXm(song);
  FILE* file = fopen(argv[1], "wb");
  if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
    fprintf(stderr, "make_user_song: %s: cannot write\n", argv[1]);
    return 1;
  }
  const int tick_frames = RATE * 5 / (2 * BPM);
  const int order_frames = ROWS * SPEED * tick_frames;
  int at = 0;
  for (int order = 0; order < orders; ++order, at += order_frames) printf("order %d frame %d\n", order, at);
  printf("order %d frame %d\n", RESTART, at);  // the loop
  return 0;
}
