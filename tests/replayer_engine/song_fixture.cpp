// Builds the in-memory test song and starts it through the playback reset.
// Single-threaded test code over the real engine and voice tables.
#include "tests/replayer_engine/song_fixture.h"

#include "audio/mix_loop.h"
#include "replayer/tick_engine.h"

namespace {
// Holds the single song that all tests share and fills it with a small playable module. BuildSong
// clears it and links its parts by pointer, CellAt and SetVolumeEnvelope then edit it in place,
// StartSong resets playback, and RunTicks calls the module's tick handler. A second BuildSong
// reuses the same storage, so an earlier pointer then sees the new song.
TestSong the_song;
}

TestSong* BuildSong(int16_t channel_count, int32_t rows) {
  // Clears what the previous test left, including envelope, fade-out and cells. Order entries past
  // the three set below therefore stay 0 and name pattern 0.
  the_song = TestSong{};
  TestSong* song = &the_song;
  Module* module = &song->module;
  module->patterns = song->patterns;
  module->pattern_slots = TEST_PATTERNS;
  module->patterns_used = TEST_PATTERNS;
  for (int p = 0; p < TEST_PATTERNS; ++p) {
    song->patterns[p].row_count = rows;
    song->patterns[p].cells = song->cells[p];
    module->order_table[p] = static_cast<uint8_t>(p);
  }
  module->song_length = TEST_PATTERNS;
  module->channel_count = channel_count;
  module->instruments = &song->instrument;
  module->instrument_count = 1;
  module->module_flags = LINEAR_FREQUENCIES;
  module->default_speed = 4;
  module->default_bpm = 122;
  module->initial_global_volume = 64;
  module->tick_handler = AdvanceTick;

  Sample* sample = &song->sample;
  sample->data = song->frames;
  sample->length = TEST_SAMPLE_FRAMES;
  sample->loop_start = 0;
  sample->loop_length = TEST_SAMPLE_FRAMES;
  sample->volume = SAMPLE_VOLUME;
  sample->panning = SAMPLE_PANNING;
  sample->bits = 16;
  sample->loop_kind = LOOP_FORWARD;

  Instrument* instrument = &song->instrument;
  instrument->sample_count = 1;
  instrument->samples[0] = sample;
  // Unused slots point at the silent sample, so no slot holds a null pointer.
  for (int slot = 1; slot < MAX_INSTRUMENT_SAMPLES; ++slot) instrument->samples[slot] = &silent_sample;
  return song;
}

PatternCell& CellAt(TestSong* song, int pattern, int row, int channel) {
  // Rows are packed by the module's current channel_count, not by TEST_MAX_CHANNELS; changing the
  // count after writing cells would move them.
  return song->cells[pattern][row * song->module.channel_count + channel];
}

void StartSong(TestSong* song) { ResetPlayback(&song->module); }

void RunTicks(TestSong* song, int count) {
  for (int i = 0; i < count; ++i) song->module.tick_handler(&song->module);
}

void SetVolumeEnvelope(TestSong* song, const EnvelopePoint* points, int count, uint8_t flags,
                       uint8_t sustain_point, uint8_t loop_start, uint8_t loop_end) {
  Instrument* instrument = &song->instrument;
  // The copy stops at the record's capacity, but the count and the indices below are stored
  // unchecked, so a test can plant values outside the points.
  for (int i = 0; i < count && i < MAX_ENVELOPE_POINTS; ++i) instrument->volume_points[i] = points[i];
  instrument->volume_point_count = static_cast<uint8_t>(count);
  instrument->volume_envelope_flags = flags;
  instrument->volume_sustain_point = sustain_point;
  instrument->volume_loop_start_point = loop_start;
  instrument->volume_loop_end_point = loop_end;
}
