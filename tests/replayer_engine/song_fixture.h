// Songs built in memory for the engine tests: three orders playing patterns
// 0, 1, 2, one instrument with one looping sample, linear periods, speed 4.
// Single-threaded test code; uses the real Module, Channel and Voice tables.
#pragma once

#include <stdint.h>

#include "replayer/module.h"

constexpr int TEST_PATTERNS = 3;
constexpr int TEST_MAX_ROWS = 64;
constexpr int TEST_MAX_CHANNELS = 40;  // room for a header beyond MAX_CHANNELS
constexpr int TEST_SAMPLE_FRAMES = 1024;

constexpr uint8_t NOTE_C4 = 49;  // 0-based 48: period 4608, 8363 Hz
constexpr uint8_t NOTE_C5 = 61;  // an octave up: period 3840
constexpr uint8_t SAMPLE_VOLUME = 48;
constexpr uint32_t SAMPLE_PANNING = 128;

struct TestSong {
  Module module;
  Pattern patterns[TEST_PATTERNS];
  PatternCell cells[TEST_PATTERNS][TEST_MAX_ROWS * TEST_MAX_CHANNELS];
  Instrument instrument;
  Sample sample;
  int16_t frames[TEST_SAMPLE_FRAMES + 8];
};

// Zeroes the one test song and builds it; every pattern has `rows` rows.
TestSong* BuildSong(int16_t channel_count, int32_t rows);

PatternCell& CellAt(TestSong* song, int pattern, int row, int channel);

// The playback start's reset, without a device: voices, the Module's
// playback fields and its Channels.
void StartSong(TestSong* song);

void RunTicks(TestSong* song, int count);

// The volume envelope of the song's instrument: points as (x, y) pairs.
void SetVolumeEnvelope(TestSong* song, const EnvelopePoint* points, int count, uint8_t flags,
                       uint8_t sustain_point = 0, uint8_t loop_start = 0, uint8_t loop_end = 0);
