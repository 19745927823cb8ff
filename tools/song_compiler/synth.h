// The instrument synthesiser: turns one instrument definition into PCM in
// -1..1 with its natural pitch and loop. Kinds: kick, snare, hat, noise,
// wave, chord, bell, pluck, click. Deterministic: every random draw comes from
// a generator seeded by the instrument number. Build-time tool code.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/song_compiler/song_sources.h"

struct SynthResult {
  std::vector<float> pcm;
  // Pitch of the content in Hz, so that a played note sounds at its own
  // frequency; 0 for unpitched sounds, which play at `rate` on the base note.
  double pitch_hz = 0.0;
  // The loop in frames, after the definition's loop has been applied; the
  // kind is the definition's.
  int32_t loop_start = 0;
  int32_t loop_length = 0;
};

// False with a message for an unknown kind, an unknown or bad parameter, or a
// loop that does not fit the sound.
bool SynthesiseInstrument(const InstrumentDef& def, SynthResult* result, std::string* error);
