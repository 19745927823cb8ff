// Writes XM files from a plain description: the song compiler's back end and
// the fixture builder of the tests. Besides well-formed files it can write the
// odd ones real trackers produce (other header sizes, unpacked cells) and, via
// the raw byte helpers, deliberately broken ones. Tool code: any thread.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct XmCell {
  uint8_t note = 0;  // 0 none, 1..96, 97 key-off (file values)
  uint8_t instrument = 0;
  uint8_t volume_command = 0;
  uint8_t effect = 0;
  uint8_t effect_param = 0;
};

struct XmPatternSpec {
  int rows = 64;
  std::vector<XmCell> cells;  // rows × channels, row-major; missing cells are empty
  bool pack = true;  // false writes every cell as 5 plain bytes
  uint32_t header_length = 9;
};

struct XmSampleSpec {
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

struct XmEnvelopeSpec {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value)
  uint8_t sustain_point = 0;
  uint8_t loop_start_point = 0;
  uint8_t loop_end_point = 0;
  uint8_t flags = 0;  // 1 on, 2 sustain, 4 loop
};

struct XmInstrumentSpec {
  std::string name;
  std::vector<XmSampleSpec> samples;
  uint8_t sample_map[96] = {};
  XmEnvelopeSpec volume_envelope;
  XmEnvelopeSpec panning_envelope;
  uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
  uint16_t fadeout = 0;  // the file's value
  uint32_t header_size = 0;  // 0: the standard size (263 with samples, 29 without)
};

struct XmSongSpec {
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
  std::vector<XmPatternSpec> patterns;
  std::vector<XmInstrumentSpec> instruments;
};

// The whole file.
std::vector<uint8_t> WriteXm(const XmSongSpec& song);
