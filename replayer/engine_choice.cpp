// The engine choice of engine_choice.h: a fingerprint of the loaded song
// against the built-in song's. Any thread; reads the Module, sets its two
// handlers.
#include "replayer/engine_choice.h"

#include <stddef.h>

#include "replayer/module.h"
#include "replayer/tick_engine.h"
#include "replayer/tracker/tracker_engine.h"

namespace {

// The 64-bit FNV-1a start value and prime. Changing either changes each fingerprint, and
// BUILT_IN_SONG_FINGERPRINT would no longer match.
constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001b3ull;

void Mix(uint64_t* hash, const void* bytes, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    *hash ^= p[i];
    *hash *= FNV_PRIME;
  }
}

// Widening to 8 bytes makes the hash independent of a field's declared width, though the bytes go
// in as the machine orders them.
void MixValue(uint64_t* hash, int64_t value) { Mix(hash, &value, sizeof value); }

void MixSample(uint64_t* hash, const Sample* sample) {
  if (sample == nullptr) return;
  MixValue(hash, sample->length);
  MixValue(hash, sample->loop_start);
  MixValue(hash, sample->loop_length);
  MixValue(hash, sample->volume);
  MixValue(hash, sample->finetune);
  MixValue(hash, sample->panning);
  MixValue(hash, sample->loop_kind);
  MixValue(hash, sample->relative_note);
  // Only length frames are hashed; the 8 further ones in the buffer stay out.
  if (sample->data != nullptr) Mix(hash, sample->data, sizeof(int16_t) * sample->length);
}

}  // namespace

// The order and choice of fields are part of the result, so altering them calls for a new
// BUILT_IN_SONG_FINGERPRINT. Playback fields such as row and tick are left out, and so are
// tracker_name and initial_global_volume.
uint64_t SongFingerprint(const Module* module) {
  uint64_t hash = FNV_OFFSET;
  MixValue(&hash, module->channel_count);
  MixValue(&hash, module->song_length);
  MixValue(&hash, module->restart_position);
  MixValue(&hash, module->module_flags);
  MixValue(&hash, module->default_speed);
  MixValue(&hash, module->default_bpm);
  // Takes in all 256 entries, also those past song_length.
  Mix(&hash, module->order_table, sizeof module->order_table);
  for (int32_t p = 0; p < module->pattern_slots && module->patterns != nullptr; ++p) {
    const Pattern& pattern = module->patterns[p];
    MixValue(&hash, pattern.row_count);
    if (pattern.cells != nullptr && pattern.row_count > 0) {
      // PatternCell is five single bytes without padding, so the cells can be hashed as one block.
      Mix(&hash, pattern.cells,
          sizeof(PatternCell) * static_cast<size_t>(pattern.row_count) * static_cast<size_t>(module->channel_count));
    }
  }
  for (int32_t i = 0; i < module->instrument_count && module->instruments != nullptr; ++i) {
    // The sample pointers are skipped because addresses differ between loads. The block from
    // sample_map to fadeout has no padding; a field added or moved within it changes the
    // fingerprint.
    const Instrument& instrument = module->instruments[i];
    MixValue(&hash, instrument.sample_count);
    // The fields after the sample pointers: keymap, envelopes, vibrato, fade-out.
    Mix(&hash, instrument.sample_map,
        offsetof(Instrument, fadeout) + sizeof instrument.fadeout - offsetof(Instrument, sample_map));
    for (int32_t s = 0; s < instrument.sample_count && s < MAX_INSTRUMENT_SAMPLES; ++s) {
      MixSample(&hash, instrument.samples[s]);
    }
  }
  return hash;
}

void UseIntroEngine(Module* module) {
  module->tick_handler = AdvanceTick;
  // Cleared so that a module switched over from the tracker engine does not keep ResetTracker.
  module->reset_handler = nullptr;
}

void UseTrackerEngine(Module* module) {
  module->tick_handler = TrackerTick;
  module->reset_handler = ResetTracker;
}

// The handler is the only record of the choice, so this is false until the tracker engine has been
// set.
bool PlaysThroughTracker(const Module* module) { return module->tick_handler == TrackerTick; }

void ChooseEngine(Module* module) {
  // Hashes the whole song, so it must run after cells and sample frames are in place; an edited
  // copy of the built-in song goes to the tracker engine.
  if (SongFingerprint(module) == BUILT_IN_SONG_FINGERPRINT) {
    UseIntroEngine(module);
  } else {
    UseTrackerEngine(module);
  }
}
