// The --report of xm2wav: walks the order table's patterns and names every
// command that the row and tick engine ignores. Tool code.
#include "tools/xm2wav/effect_report.h"

#include "replayer/module.h"

namespace {

// Checks each cell of the song against two fixed rules, one for the effect and one for the volume
// column, and prints a line for each command that fails. ReportUnperformedCommands does the walk
// and the two predicates decide, so a command the engine learns must be added to its predicate or
// it will still be reported. Nothing is changed in the module.
constexpr uint8_t EFFECT_ARPEGGIO = 0;
constexpr uint8_t EFFECT_PORTA_AND_VOLUME_SLIDE = 5;

// Effect numbers print as one base-36 digit: 10 is A, 20 is K, 35 is Z. Higher numbers become a
// question mark, and the report's decimal number still tells them apart.
char EffectLetter(uint8_t effect) {
  if (effect < 10) return static_cast<char>('0' + effect);
  if (effect < 36) return static_cast<char>('A' + effect - 10);
  return '?';
}

void PrintWhere(FILE* out, int32_t order, int32_t pattern, int32_t row, int32_t channel) {
  // Only the channel is printed counting from 1; order, pattern and row count from 0.
  fprintf(out, "order %d (pattern %d) row %d channel %d: ", order, pattern, row, channel + 1);
}

}  // namespace

bool EffectPerformed(const PatternCell& cell) {
  switch (cell.effect) {
    case 1: case 2: case 3: case 4: case 8: case 10: case 12: case 13: case 20:
      return true;
    case EFFECT_ARPEGGIO:
      return true;  // with parameter 0 it is "no effect"; otherwise performed
    case EFFECT_PORTA_AND_VOLUME_SLIDE:
      return cell.effect_param == 0;  // only the portamento half is performed
    default:
      return false;
  }
}

// Zero is an empty column. What remains unperformed is 0x01 to 0x0F and 0x51 to 0x5F.
bool VolumeCommandPerformed(uint8_t volume_command) {
  if (volume_command == 0) return true;
  if (volume_command >= 0x10 && volume_command <= 0x50) return true;
  return volume_command >= 0x60;
}

// Counts by order position, so a pattern played twice is reported twice, and one cell can add two
// to the count, for its effect and its volume column. Orders that name no stored pattern are
// passed over.
int32_t ReportUnperformedCommands(const Module* module, FILE* out) {
  int32_t count = 0;
  for (int32_t order = 0; order < module->song_length; ++order) {
    const int32_t pattern_index = module->order_table[order];
    if (pattern_index >= module->pattern_slots) continue;
    const Pattern& pattern = module->patterns[pattern_index];
    if (pattern.cells == nullptr) continue;
    for (int32_t row = 0; row < pattern.row_count; ++row) {
      for (int32_t channel = 0; channel < module->channel_count; ++channel) {
        const PatternCell& cell = pattern.cells[row * module->channel_count + channel];
        if (!EffectPerformed(cell)) {
          PrintWhere(out, order, pattern_index, row, channel);
          if (cell.effect == EFFECT_PORTA_AND_VOLUME_SLIDE) {
            fprintf(out, "effect 5%02X: its volume slide is not performed\n", cell.effect_param);
          } else {
            fprintf(out, "effect %c%02X (%d) is not performed\n", EffectLetter(cell.effect), cell.effect_param,
                    cell.effect);
          }
          ++count;
        }
        if (!VolumeCommandPerformed(cell.volume_command)) {
          PrintWhere(out, order, pattern_index, row, channel);
          fprintf(out, "volume column %02X is not performed\n", cell.volume_command);
          ++count;
        }
      }
    }
  }
  return count;
}
