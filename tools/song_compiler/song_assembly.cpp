// Builds the XM song description from score and instruments (see the header).
// Build-time tool code, single-threaded; depends on the synthesiser and the
// XM writer's records.
#include "tools/song_compiler/song_assembly.h"

#include <math.h>

#include <algorithm>

#include "tools/song_compiler/synth.h"

namespace {

// Combines a parsed score with the instrument definitions into one XmSong. AssembleSong copies the
// score's data, walks the patterns in the order table to prove that channels and instruments are
// used, and only then calls MakeSample for each definition, which synthesises, normalises,
// quantises and tunes one sample. A cell's instrument number is a 1-based position in the
// definitions vector, so that vector's order has to match the score's numbering.
constexpr double C4_HZ = 261.6255653005986;
constexpr double C4_PLAYBACK_HZ = 8363.0;  // a sample's rate when note C-4 plays it
// Zero-based, one less than the 49 a score cell stores for C-4.
constexpr int C4_NOTE = 48;

bool MakeSample(const InstrumentDef& def, XmInstrument* instrument, InstrumentReport* report,
                std::string* error) {
  SynthResult sound;
  if (!SynthesiseInstrument(def, &sound, error)) return false;
  float peak = 0.0f;
  for (float value : sound.pcm) peak = std::max(peak, fabsf(value));
  // Also keeps the division by the peak below from dividing by zero.
  if (peak <= 0.0f) {
    *error = "line " + std::to_string(def.line) + ", instrument " + def.name + ": silent";
    return false;
  }
  // Every sample uses its whole range; the instrument's volume sets its level.
  double scale = 1.0 / peak;
  XmSample sample;
  sample.name = def.name;
  sample.sixteen_bit = def.bits == 16;
  for (float value : sound.pcm) {
    double x = value * scale;
    if (sample.sixteen_bit) {
      // The loudest frame lands on 32767 or -32767, and a frame at half the peak on 16384 in size;
      // in 8 bits these are 127 and 64.
      sample.frames.push_back(static_cast<int16_t>(std::clamp<long>(lround(x * 32767.0), -32768, 32767)));
    } else {
      sample.frames8.push_back(static_cast<int8_t>(std::clamp<long>(lround(x * 127.0), -128, 127)));
    }
  }
  sample.loop_type = def.loop == LoopKind::FORWARD ? 1 : def.loop == LoopKind::PINGPONG ? 2 : 0;
  sample.loop_start = static_cast<uint32_t>(sound.loop_start);
  sample.loop_length = static_cast<uint32_t>(sound.loop_length);
  sample.volume = static_cast<uint8_t>(def.volume);
  sample.panning = static_cast<uint8_t>(def.panning);
  double semitones = TuningSemitones(def.rate, sound.pitch_hz, def.base_note);
  int relative = static_cast<int>(lround(semitones));
  // What rounding to whole semitones left over, in 1/128 steps: 7.3 semitones give relative note 7
  // and finetune 38. The remainder is at most half a semitone, so this stays within -64..64.
  int finetune = static_cast<int>(lround((semitones - relative) * 128.0));
  // Tested while still an int, before the narrowing to int8_t could wrap it.
  if (relative < -96 || relative > 95) {
    *error = "line " + std::to_string(def.line) + ", instrument " + def.name + ": cannot be tuned";
    return false;
  }
  sample.relative_note = static_cast<int8_t>(relative);
  sample.finetune = static_cast<int8_t>(std::clamp(finetune, -128, 127));

  instrument->name = def.name;
  instrument->samples.push_back(sample);
  instrument->volume_envelope = def.envelope;
  instrument->fadeout = def.fadeout;
  report->name = def.name;
  report->bits = def.bits;
  report->frames = static_cast<int>(sound.pcm.size());
  report->relative_note = relative;
  report->finetune = sample.finetune;
  return true;
}

}  // namespace

// Note C-4 plays the sample at 8363 Hz, which scales its content by 8363 / rate; the result is the
// shift that undoes this. An unpitched sample at 16726 Hz with base note 48 needs 12 semitones, as
// its rate is twice 8363; with base note 60 it needs 0.
double TuningSemitones(double rate, double pitch_hz, int base_note) {
  if (pitch_hz > 0) return 12.0 * log2(rate * C4_HZ / (pitch_hz * C4_PLAYBACK_HZ));
  return 12.0 * log2(rate / C4_PLAYBACK_HZ) + C4_NOTE - base_note;
}

bool AssembleSong(const Score& score, const std::vector<InstrumentDef>& instruments,
                  XmSong* song, std::vector<InstrumentReport>* report, std::string* error) {
  *song = XmSong();
  song->name = score.name;
  song->channels = SCORE_CHANNELS;
  song->tempo = static_cast<uint16_t>(score.tempo);
  song->bpm = static_cast<uint16_t>(score.bpm);
  song->restart_position = static_cast<uint16_t>(score.restart);
  song->orders = score.orders;
  song->patterns = score.patterns;
  if (score.restart >= static_cast<int>(score.orders.size())) {
    *error = "the restart position lies beyond the order table";
    return false;
  }

  // Every channel and every instrument must be heard somewhere in the orders.
  std::vector<bool> channel_played(SCORE_CHANNELS), instrument_played(instruments.size());
  // Patterns outside the order table are not examined, and one listed twice is simply scanned
  // twice.
  for (uint8_t order : score.orders) {
    const XmPattern& pattern = score.patterns[order];
    for (size_t i = 0; i < pattern.cells.size(); ++i) {
      const XmCell& cell = pattern.cells[i];
      if (cell.instrument > instruments.size()) {
        *error = "pattern " + std::to_string(order) + " row " + std::to_string(i / SCORE_CHANNELS) +
                 " names instrument " + std::to_string(cell.instrument) + ", which is not defined";
        return false;
      }
      // Key-off (97) and empty cells do not count as playing. An instrument counts only if its
      // number stands in the same cell as a note.
      if (cell.note >= 1 && cell.note <= 96) {
        channel_played[i % SCORE_CHANNELS] = true;
        if (cell.instrument != 0) instrument_played[cell.instrument - 1] = true;
      }
    }
  }
  for (int channel = 0; channel < SCORE_CHANNELS; ++channel) {
    if (!channel_played[channel]) {
      *error = "channel " + std::to_string(channel) + " plays no note";
      return false;
    }
  }
  for (size_t i = 0; i < instruments.size(); ++i) {
    if (!instrument_played[i]) {
      *error = "instrument " + std::to_string(i + 1) + " (" + instruments[i].name + ") is never played";
      return false;
    }
  }

  // Cleared after the checks, so a score that fails them leaves the caller's report alone, though
  // the song is already overwritten.
  report->clear();
  for (const InstrumentDef& def : instruments) {
    XmInstrument instrument;
    InstrumentReport line;
    if (!MakeSample(def, &instrument, &line, error)) return false;
    // Each instrument has a single sample, so all notes map to index 0.
    std::fill(std::begin(instrument.sample_map), std::end(instrument.sample_map), 0);
    song->instruments.push_back(instrument);
    report->push_back(line);
  }
  return true;
}
