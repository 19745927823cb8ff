// Turns the parsed score and instrument definitions into the XM writer's song
// description: synthesises every instrument, quantises it to 8 or 16 bits,
// tunes it by relative note and finetune, and checks that the song plays every
// channel and every instrument. Build-time tool code, single-threaded.
#pragma once

#include <string>
#include <vector>

#include "tools/song_compiler/song_sources.h"

struct InstrumentReport {
  std::string name;
  int bits = 8;
  int frames = 0;
  int relative_note = 0;
  int finetune = 0;
};

// Semitones (relative note plus finetune / 128) that make a sample made at
// `rate` Hz play its content at the played note's own pitch: content of
// `pitch_hz`, or for unpitched content (0) at `rate` on `base_note` (0-based).
double TuningSemitones(double rate, double pitch_hz, int base_note);

bool AssembleSong(const Score& score, const std::vector<InstrumentDef>& instruments,
                  XmSong* song, std::vector<InstrumentReport>* report, std::string* error);
