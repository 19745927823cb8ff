// The effect and volume-column commands of a song's played patterns that an
// engine has no action for: one line each of what the intro's engine ignores
// (xm2wav --report), or a summary by command with counts and first place of
// what the engine playing the song ignores (the intro, for a loaded song, on
// stderr and in the debug overlay). Any thread, over a loaded Module.
#pragma once

#include <stdint.h>
#include <stdio.h>

struct Module;
struct PatternCell;

// Whether the engine acts on the cell's effect / volume-column command.
bool EffectPerformed(const PatternCell& cell);
bool VolumeCommandPerformed(uint8_t volume_command);

// Prints one line per command not performed, for every order position of the
// song; returns how many there were.
int32_t ReportUnperformedCommands(const Module* module, FILE* out);

// One kind of command not performed: an effect (the E commands by their
// sub-command, "E9x"), the volume slide of effect 5, or a volume-column value.
struct UnperformedKind {
  char name[8];  // "E9x", "Fxx", "5xx", "vol 5x": the font's characters only
  int32_t count;
  int32_t first_order;  // where it is first met, in play order
  int32_t first_pattern;
  int32_t first_row;
  int32_t first_channel;  // from 1
};

constexpr int UNPERFORMED_KINDS_MAX = 64;

struct UnperformedSummary {
  int32_t total;  // every command not performed
  int32_t kind_count;  // kinds listed, in the order first met
  int32_t kinds_dropped;  // kinds past UNPERFORMED_KINDS_MAX, counted in total only
  UnperformedKind kinds[UNPERFORMED_KINDS_MAX];
};

// By the engine the Module's tick_handler names.
void SummariseUnperformedCommands(const Module* module, UnperformedSummary* summary);

// "SONG: effect E9x: 12 times, first in pattern 3 row 16 (order 5, channel 2)"
// per kind, after a line with the total; nothing when there are none.
void PrintUnperformedSummary(const UnperformedSummary& summary, const char* song_name, FILE* out);

// One line for the debug overlay, at most `size` - 1 characters: "not played:
// E9x 12, Fxx 3 +2 more"; empty when there are none.
void FormatUnperformedLine(const UnperformedSummary& summary, char* out, size_t size);
