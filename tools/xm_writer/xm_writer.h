// Writes XM files from a plain description: the song compiler's back end and
// the fixture builder of the tests. Besides well-formed files it can write the
// odd ones real trackers produce (other header sizes, unpacked cells) and, via
// the raw byte helpers, deliberately broken ones. Tool code: any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

struct XmCell {
  uint8_t note = 0;  // 0 none, 1..96, 97 key-off (file values)
  uint8_t instrument = 0;
  uint8_t volume_command = 0;
  uint8_t effect = 0;
  uint8_t effect_param = 0;
};

struct XmPattern {
  int rows = 64;
  std::vector<XmCell> cells;  // rows × channels, row-major; missing cells are empty
  bool pack = true;  // false writes every cell as 5 plain bytes
  uint32_t header_length = 9;
};

struct XmSample {
  std::string name;
  bool sixteen_bit = false;
  // Plain PCM; the writer delta-codes it. `frames` for 16-bit samples,
  // `frames8` for 8-bit ones.
  std::vector<int16_t> frames;
  std::vector<int8_t> frames8;
  uint8_t loop_type = 0;  // 0 none, 1 forward, 2 ping-pong (the file's type bits 0..1)
  uint32_t loop_start = 0;  // frames
  uint32_t loop_length = 0;  // frames
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relative_note = 0;
};

struct XmEnvelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value)
  uint8_t sustain_point = 0;
  uint8_t loop_start_point = 0;
  uint8_t loop_end_point = 0;
  uint8_t flags = 0;  // 1 on, 2 sustain, 4 loop
};

struct XmInstrument {
  std::string name;
  std::vector<XmSample> samples;
  uint8_t sample_map[96] = {};
  XmEnvelope volume_envelope;
  XmEnvelope panning_envelope;
  uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
  uint16_t fadeout = 0;  // the file's value
  uint32_t header_size = 0;  // 0: the standard size (263 with samples, 29 without)
  uint32_t sample_header_size = 40;  // declared, and written (padded or cut) at that size
};

struct XmSong {
  std::string name = "snowfield";
  std::string tracker_name = "snowfield song compiler";
  uint16_t version = 0x0104;
  uint32_t header_size = 276;
  uint16_t channels = 8;
  uint16_t restart_position = 0;
  uint16_t flags = 1;  // bit 0: linear frequency table
  uint16_t tempo = 4;
  uint16_t bpm = 122;
  std::vector<uint8_t> orders;  // song length = orders.size()
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
};

// Where the pieces of a written file start, so that tests can break them.
struct XmFileLayout {
  size_t header_offset = 60;  // the header size field
  std::vector<size_t> pattern_offsets;  // each pattern's header length field
  std::vector<size_t> instrument_offsets;  // each instrument's header size field
  std::vector<std::vector<size_t>> sample_header_offsets;  // [instrument][sample]
  std::vector<std::vector<size_t>> sample_data_offsets;  // [instrument][sample]
  size_t file_size = 0;
};

// The whole file.
std::vector<uint8_t> WriteXm(const XmSong& song);
std::vector<uint8_t> WriteXm(const XmSong& song, XmFileLayout* layout);

// Raw byte helpers for deliberately broken files. Writes past the end grow the
// file with zeros.
void PatchBytes(std::vector<uint8_t>& file, size_t offset, const std::vector<uint8_t>& bytes);
void PatchU16(std::vector<uint8_t>& file, size_t offset, uint16_t value);
void PatchU32(std::vector<uint8_t>& file, size_t offset, uint32_t value);
// Cuts the file to `size` bytes (no change when it is already shorter).
void TruncateBytes(std::vector<uint8_t>& file, size_t size);

// Standard sizes of the pieces, as this writer lays them out.
constexpr uint32_t XM_PREAMBLE_SIZE = 60;
constexpr uint32_t XM_STANDARD_HEADER_SIZE = 276;
constexpr uint32_t XM_PATTERN_HEADER_SIZE = 9;
constexpr uint32_t XM_INSTRUMENT_HEADER_SIZE = 263;
constexpr uint32_t XM_EMPTY_INSTRUMENT_HEADER_SIZE = 29;
constexpr uint32_t XM_SAMPLE_HEADER_SIZE = 40;
