// The operations on one track that the row reading and the effects share:
// starting a note, key-off, retriggering the envelopes, the sample's volume
// and panning, tone portamento's target, and the tick-0 and later-tick
// effects. Mixing loop's thread; the tracker's state and the Module's song.
#pragma once

#include <stdint.h>

#include "replayer/module.h"

struct TrackerChannel;

constexpr uint8_t CELL_KEY_OFF = NOTE_KEY_OFF;  // the loader's key-off note

// The tracker's effect numbers (letters from A = 10).
constexpr uint8_t FX_ARPEGGIO = 0x0;
constexpr uint8_t FX_PORTA_UP = 0x1;
constexpr uint8_t FX_PORTA_DOWN = 0x2;
constexpr uint8_t FX_TONE_PORTA = 0x3;
constexpr uint8_t FX_VIBRATO = 0x4;
constexpr uint8_t FX_TONE_PORTA_SLIDE = 0x5;
constexpr uint8_t FX_VIBRATO_SLIDE = 0x6;
constexpr uint8_t FX_TREMOLO = 0x7;
constexpr uint8_t FX_PANNING = 0x8;
constexpr uint8_t FX_SAMPLE_OFFSET = 0x9;
constexpr uint8_t FX_VOLUME_SLIDE = 0xA;
constexpr uint8_t FX_POSITION_JUMP = 0xB;
constexpr uint8_t FX_VOLUME = 0xC;
constexpr uint8_t FX_PATTERN_BREAK = 0xD;
constexpr uint8_t FX_EXTENDED = 0xE;
constexpr uint8_t FX_SPEED = 0xF;
constexpr uint8_t FX_GLOBAL_VOLUME = 16;  // G
constexpr uint8_t FX_GLOBAL_SLIDE = 17;  // H
constexpr uint8_t FX_KEY_OFF = 20;  // K
constexpr uint8_t FX_ENVELOPE_POSITION = 21;  // L
constexpr uint8_t FX_PANNING_SLIDE = 25;  // P
constexpr uint8_t FX_MULTI_RETRIG = 27;  // R
constexpr uint8_t FX_TREMOR = 29;  // T
constexpr uint8_t FX_EXTRA_FINE = 33;  // X

bool LinearPeriods(const Module* module);

// Starts `note` (1..96; 0 the track's last note; CELL_KEY_OFF a key-off) of
// the track's instrument; `effect`/`param` give E5x's finetune and 9xx.
void StartNote(const Module* module, TrackerChannel* channel, uint8_t note, uint8_t effect, uint8_t param);
void KeyOff(TrackerChannel* channel);
// Volume and panning from the playing sample's defaults.
void ResetVolumes(TrackerChannel* channel);
// Envelopes, fade-out, auto-vibrato, vibrato/tremolo positions and the
// tremor and retrig counters from their starts; the key is held again.
void RetriggerEnvelopes(TrackerChannel* channel);
// Only the envelopes' positions from their starts.
void RestartEnvelopes(TrackerChannel* channel);

// Tick 0 of a read row (the volume column, then the effect column).
void FirstTickEffects(Module* module, TrackerChannel* channel);
// Every other tick, and every tick of a row repeated by a pattern delay.
void LaterTickEffects(Module* module, TrackerChannel* channel);

// The row's cell on a track: notes, instruments, portamento set-up, then
// the first tick's effects.
void ReadCell(Module* module, TrackerChannel* channel, const PatternCell& cell);
