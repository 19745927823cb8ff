// The XM loader: reads a song through the registered stream callbacks into a
// Module, decoding packed patterns and delta-coded 8- and 16-bit samples into
// 16-bit PCM with loop guard frames. Main thread, before playback starts;
// depends on the stream handles, the platform allocator and FreeModule.
#pragma once

#include <stdint.h>

#include "replayer/module.h"

struct StreamHandle;

// Limits of what the loader accepts; a file outside them is refused unless
// the rule says it is clamped.
constexpr int32_t MAX_SONG_LENGTH = 256;  // 1..256 orders, else refused
constexpr int32_t MAX_PATTERNS = 256;  // header pattern count above this: refused
constexpr int32_t MAX_PATTERN_ROWS = 256;  // 1..256 rows, else refused
constexpr int32_t MAX_INSTRUMENTS = 128;  // larger counts are clamped (cells name 1..128)
constexpr int32_t MIN_SPEED = 1, MAX_SPEED = 31;  // header tempo, clamped
constexpr int32_t MIN_BPM = 32, MAX_BPM = 255;  // header BPM, clamped
constexpr uint16_t MAX_ENVELOPE_VALUE = 64;  // envelope y values are clamped to this

// Opens `name` through the stream callbacks and parses it. Null when no
// callbacks are registered, the stream does not open or the file is refused;
// nothing stays allocated then.
Module* LoadModule(const char* name, SampleDataCallback sample_data_callback);

// Fills a zero-filled Module from the stream. False on a refused file; what
// was allocated so far is left in the Module for FreeModule.
bool ParseModule(Module* module, StreamHandle* stream);
