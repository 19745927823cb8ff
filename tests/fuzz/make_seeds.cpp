// Writes the fuzz target's seed corpus: small XM files that together reach
// every branch of the loader (packed and plain cells, missing patterns, 8-
// and 16-bit samples with each loop kind, envelopes, empty instruments, other
// trackers' header sizes) and the engine's effects. Tool; one thread.
// Usage: xm_fuzz_seeds OUTPUT_DIR
#include <stdio.h>

#include <string>
#include <vector>

#include "tools/xm_writer/xm_writer.h"

namespace {

// Builds a square wave with a period of 16 frames, eight at 90 and eight at -90. Only the vector
// that matches the width is filled; 16-bit values are scaled by 256, so 90 becomes 23040.
XmSample Wave(bool sixteen_bit, int frames, uint8_t loop_type) {
  XmSample sample;
  sample.sixteen_bit = sixteen_bit;
  for (int k = 0; k < frames; ++k) {
    const int value = (k % 16) < 8 ? 90 : -90;
    if (sixteen_bit) sample.frames.push_back(static_cast<int16_t>(value * 256));
    else sample.frames8.push_back(static_cast<int8_t>(value));
  }
  sample.loop_type = loop_type;
  // The loop covers the middle half, rounded down: 64 frames give start 16 and length 32, 10
  // frames give start 2 and length 5. Type 0 gets the same range although it does not loop.
  sample.loop_start = static_cast<uint32_t>(frames / 4);
  sample.loop_length = static_cast<uint32_t>(frames / 2);
  return sample;
}

XmInstrument Instrument(std::vector<XmSample> samples) {
  XmInstrument instrument;
  instrument.samples = std::move(samples);
  // Sends the upper 48 notes of the map to the second sample when there is one, so both samples
  // can be reached. The count comes from the member because the parameter has been moved from.
  for (int note = 48; note < 96; ++note) instrument.sample_map[note] = instrument.samples.size() > 1 ? 1 : 0;
  return instrument;
}

// Cells not listed keep their default value. An index must be below rows * channels, as nothing
// checks it here; a later entry for the same index replaces an earlier one.
XmPattern Pattern(int rows, int channels, const std::vector<std::pair<int, XmCell>>& cells) {
  XmPattern pattern;
  pattern.rows = rows;
  pattern.cells.resize(static_cast<size_t>(rows * channels));
  for (const auto& [index, cell] : cells) pattern.cells[static_cast<size_t>(index)] = cell;
  return pattern;
}

XmSong Minimal() {
  XmSong song;
  song.channels = 1;
  song.orders = {0};
  song.patterns = {Pattern(1, 1, {})};
  return song;
}

XmSong Typical() {
  XmSong song;
  song.channels = 4;
  song.restart_position = 1;
  song.orders = {0, 1, 0};
  XmInstrument lead = Instrument({Wave(false, 64, 1), Wave(true, 48, 2)});
  lead.volume_envelope.points = {{0, 64}, {4, 40}, {12, 20}, {20, 0}};
  lead.volume_envelope.sustain_point = 1;
  // The loop spans points 1 to 2, ticks 4 to 12, and the sustain point sits on its start. Flags 7
  // turns on the envelope, its sustain and its loop together.
  lead.volume_envelope.loop_start_point = 1;
  lead.volume_envelope.loop_end_point = 2;
  lead.volume_envelope.flags = 7;
  lead.fadeout = 800;
  XmInstrument bass = Instrument({Wave(true, 32, 0)});
  song.instruments = {lead, bass};
  song.patterns = {
      Pattern(8, 4, {{0, {49, 1, 0x40, 0, 0x37}}, {1, {37, 2, 0, 0x04, 0x46}}, {5, {0, 0, 0x65, 0x0A, 0x04}},
                     {9, {61, 1, 0, 0x03, 0x10}}, {12, {97, 0, 0, 0, 0}}, {18, {52, 1, 0xC8, 0x08, 0x40}},
                     {27, {0, 0, 0, 0x0D, 0x02}}}),
      Pattern(4, 4, {{0, {50, 2, 0x7F, 0x01, 0x08}}, {4, {0, 0, 0xF4, 0x02, 0x08}}, {8, {55, 1, 0, 0x05, 0x02}},
                     {13, {0, 0, 0xB5, 0x14, 0}}}),
  };
  return song;
}

XmSong OddLayouts() {
  XmSong song;
  song.channels = 3;
  song.header_size = 280;
  // Order 3 has no pattern behind it, since only patterns 0 and 1 are stored.
  song.orders = {0, 3, 1};
  XmPattern plain = Pattern(2, 3, {{0, {30, 3, 0x20, 0x0C, 0x30}}, {4, {0, 1, 0, 0, 0}}});
  plain.pack = false;
  plain.header_length = 12;
  song.patterns = {plain, Pattern(256, 3, {{700, {40, 3, 0, 0, 0}}})};
  XmInstrument empty_long;
  empty_long.header_size = 263;
  // Loop type 3 sets both loop bits, beyond the plain forward and ping-pong values.
  XmInstrument with_long_headers = Instrument({Wave(false, 20, 3), Wave(true, 10, 1)});
  with_long_headers.header_size = 300;
  with_long_headers.sample_header_size = 48;
  song.instruments = {empty_long, XmInstrument{}, with_long_headers};
  return song;
}

XmSong WideAndFlat() {
  XmSong song;
  song.channels = 32;
  song.flags = 0;  // Amiga periods
  song.tempo = 31;
  song.bpm = 255;
  song.orders = {0};
  std::vector<std::pair<int, XmCell>> cells;
  // A stride of 33 in a 32 by 32 pattern walks the diagonal, one note per row and channel. The
  // last is index 1023 with note 94, still below the key-off value 97.
  for (int c = 0; c < 32; ++c) cells.push_back({c * 33, {static_cast<uint8_t>(1 + 3 * c), 1, 0x50, 0x0A, 0x31}});
  song.patterns = {Pattern(32, 32, cells)};
  song.instruments = {Instrument({Wave(false, 16, 2)})};
  return song;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing comes first so that the file is closed even after a short write, and a failure to
  // flush buffered bytes counts as an error.
  return fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: xm_fuzz_seeds OUTPUT_DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  const std::pair<const char*, XmSong> seeds[] = {
      {"minimal.xm", Minimal()}, {"typical.xm", Typical()}, {"odd_layouts.xm", OddLayouts()},
      {"wide_and_flat.xm", WideAndFlat()}};
  for (const auto& [name, song] : seeds) {
    // The directory must already exist, because opening a file does not create it. The first
    // failure stops the run and leaves the seeds already written.
    if (!Save(dir + "/" + name, WriteXm(song))) {
      fprintf(stderr, "xm_fuzz_seeds: cannot write %s/%s\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
