// Lists the effect and volume-column commands of the played patterns that
// the engine does not perform, with order, row and channel. Tool code.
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
