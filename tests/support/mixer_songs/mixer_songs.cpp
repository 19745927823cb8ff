// The mixer's songs: synthesised samples and generated patterns, written as
// XM files through the XM writer. Tool and test code; depends on the writer.
#include "tests/support/mixer_songs/mixer_songs.h"

#include <math.h>

#include "tools/xm_writer/xm_writer.h"

namespace {

// Builds two kinds of song in memory and hands each to WriteXm, which returns the file's bytes.
// Notes, instruments and volumes come from modular arithmetic on row, channel and pattern, so the
// same input gives the same song each time and tests can rely on it. Tone supplies the samples for
// both kinds.
constexpr double PI = 3.14159265358979323846;

XmSample Tone(int length, double period_frames, uint8_t loop_type, int loop_start, int loop_length,
                  uint8_t panning) {
  XmSample sample;
  sample.sixteen_bit = true;
  for (int i = 0; i < length; ++i) {
    double phase = i * 2.0 * PI / period_frames;
    // The two amplitudes add up to at most 10500, well inside 16 bits.
    sample.frames.push_back(static_cast<int16_t>(8000.0 * sin(phase) + 2500.0 * sin(2.7 * phase)));
  }
  sample.loop_type = loop_type;
  sample.loop_start = static_cast<uint32_t>(loop_start);
  sample.loop_length = static_cast<uint32_t>(loop_length);
  sample.volume = 40;
  sample.panning = panning;
  return sample;
}

XmInstrument OneSampleInstrument(const char* name, const XmSample& sample) {
  XmInstrument instrument;
  instrument.name = name;
  instrument.samples.push_back(sample);
  return instrument;
}

}  // namespace

std::vector<uint8_t> BuildStressSong() {
  constexpr int CHANNELS = 32;
  XmSong song;
  song.name = "mixer stress";
  song.channels = CHANNELS;
  song.tempo = 4;
  song.bpm = 125;
  for (int k = 0; k < 4; ++k) {
    // Lengths run from 1200 to 2700 frames, and each loop covers frame 100 to the end of the
    // sample.
    const int length = 1200 + 500 * k;
    const uint8_t loop_type = k % 2 == 0 ? 1 : 2;
    song.instruments.push_back(OneSampleInstrument(
        "loop", Tone(length, 40.0 + 13 * k, loop_type, 100, length - 100, static_cast<uint8_t>(48 + 48 * k))));
  }
  for (int p = 0; p < 4; ++p) {
    XmPattern pattern;
    pattern.rows = 64;
    pattern.cells.resize(64 * CHANNELS);
    for (int row = 0; row < 64; ++row) {
      for (int c = 0; c < CHANNELS; ++c) {
        XmCell& cell = pattern.cells[row * CHANNELS + c];
        // Stays within 25 to 72: channel 1, row 2, pattern 3 gives 50 % 48 = 2, so note 27.
        cell.note = static_cast<uint8_t>(25 + (c * 7 + row * 5 + p * 11) % 48);
        cell.instrument = static_cast<uint8_t>(1 + (c + row + p) % 4);
        // In the XM volume column 0x10 plus v sets volume v, here 8 to 47, so no note starts
        // silent.
        cell.volume_command = static_cast<uint8_t>(0x10 + 8 + (c * 3 + row) % 40);
      }
    }
    song.patterns.push_back(pattern);
  }
  for (int i = 0; i < 8; ++i) song.orders.push_back(static_cast<uint8_t>(i % 4));
  return WriteXm(song);
}

std::vector<uint8_t> BuildEdgeSong(const EdgeSong& edge) {
  XmSong song;
  song.name = edge.name;
  song.channels = static_cast<uint16_t>(edge.channels);
  song.tempo = 3;
  song.bpm = static_cast<uint16_t>(edge.bpm);
  const uint8_t loop_type = static_cast<uint8_t>(edge.loop_type);
  // 1: the looped tone; 2: a one-shot that ends inside spans; 3: no samples.
  song.instruments.push_back(OneSampleInstrument(
      "looped", Tone(300 + edge.loop_length, 23.0, loop_type, 300, edge.loop_length, 90)));
  song.instruments.push_back(OneSampleInstrument("one shot", Tone(700, 17.0, 0, 0, 0, 200)));
  XmInstrument empty;
  empty.name = "empty";
  song.instruments.push_back(empty);
  for (int p = 0; p < 2; ++p) {
    XmPattern pattern;
    pattern.rows = 32;
    pattern.cells.resize(32 * static_cast<size_t>(edge.channels));
    for (int row = 0; row < 32; ++row) {
      for (int c = 0; c < edge.channels; ++c) {
        XmCell& cell = pattern.cells[row * edge.channels + c];
        // note_every is a divisor and must not be 0; with 1 every cell gets a note and the volume
        // branch below is never reached.
        if ((row + c) % edge.note_every == 0) {
          // High notes on short loops step further than the loop per frame.
          cell.note = static_cast<uint8_t>(13 + (c * 17 + row * 7 + p * 5) % 84);
          cell.instrument = static_cast<uint8_t>(1 + (row + c) % 2);
          // Replaces the choice between 1 and 2 with the instrument that has no samples, as at row
          // 1, channel 2, where 5 % 5 is 0.
          if (edge.silent_notes && (row + 2 * c) % 5 == 0) cell.instrument = 3;
        } else if (edge.volume_slides && (row + c) % 3 == 0) {
          // Sets volumes 0 to 64, the full XM range, in cells without a note, so the change meets
          // whatever is already sounding.
          cell.volume_command = static_cast<uint8_t>(0x10 + (row * 11 + c * 5) % 65);
        }
      }
    }
    song.patterns.push_back(pattern);
  }
  song.orders = {0, 1, 0, 1};
  return WriteXm(song);
}
