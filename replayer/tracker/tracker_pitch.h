// Periods as the tracker computes them: the linear and the Amiga note tables
// (16 steps per semitone), the snap to a semitone of arpeggio and glissando,
// and a period's playback rate. Any thread; pure functions over constant tables.
#pragma once

#include <stdint.h>

// Table entries: 10 octaves of 12 semitones, 16 finetune steps each.
constexpr int32_t NOTE_TABLE_SIZE = 1920;
// The highest entry arpeggio reaches (B-7, the top finetune steps).
constexpr int32_t ARPEGGIO_TOP_INDEX = 8 * 12 * 16 + 15;

// Index of a 0-based real note with a finetune of -128..127, or -1 when the
// note lies outside the table.
int32_t NoteTableIndex(int32_t real_note, int32_t finetune);
// The period of a table index (0 .. NOTE_TABLE_SIZE - 1).
int32_t NotePeriod(bool linear, int32_t index);
// The period of the semitone nearest to `period` (the channel's finetune),
// moved up by `semitones`; the result stays at or below the arpeggio's top.
int32_t SnapToSemitone(bool linear, int32_t period, int32_t finetune, int32_t semitones);
// Playback rate in Hz of a period; 0 for a period of 0 or less.
double PeriodFrequency(bool linear, int32_t period);
