// Walks the order table's patterns and names every command that the row and
// tick engine ignores, one line each or summed up by kind. Any thread; reads
// a loaded Module only.
#include "replayer/effect_report.h"

#include <string.h>

#include "replayer/engine_choice.h"
#include "replayer/module.h"
#include "replayer/tracker/tracker_engine.h"

namespace {

constexpr uint8_t EFFECT_ARPEGGIO = 0;
constexpr uint8_t EFFECT_PORTA_AND_VOLUME_SLIDE = 5;
constexpr uint8_t EFFECT_EXTENDED = 14;

// Covers effect numbers and single nibbles alike: 9 gives '9', 14 gives 'E', 20 gives 'K', and 36
// or more gives '?'. For a nibble this is its hex digit.
char EffectLetter(uint8_t effect) {
  if (effect < 10) return static_cast<char>('0' + effect);
  if (effect < 36) return static_cast<char>('A' + effect - 10);
  return '?';
}

// Only the channel is printed from 1; order, pattern and row count from 0.
void PrintWhere(FILE* out, int32_t order, int32_t pattern, int32_t row, int32_t channel) {
  fprintf(out, "order %d (pattern %d) row %d channel %d: ", order, pattern, row, channel + 1);
}

// Calls visit(cell, order, pattern, row, channel) for every cell of every
// played order position; a missing pattern is skipped.
template <typename Visit>
void ForEachPlayedCell(const Module* module, Visit visit) {
  // Positions are taken one after the other, without following jumps. A pattern named by three
  // orders is visited three times, so two ignored commands in it count as six.
  for (int32_t order = 0; order < module->song_length; ++order) {
    const int32_t pattern_index = module->order_table[order];
    // An order entry is a byte and may name a pattern past the slots, so this test has to come
    // before the indexing.
    if (pattern_index >= module->pattern_slots) continue;
    const Pattern& pattern = module->patterns[pattern_index];
    if (pattern.cells == nullptr) continue;
    for (int32_t row = 0; row < pattern.row_count; ++row) {
      for (int32_t channel = 0; channel < module->channel_count; ++channel) {
        visit(pattern.cells[row * module->channel_count + channel], order, pattern_index, row, channel);
      }
    }
  }
}

// Effect 14 with parameter 0x93 becomes "E9x", so each E sub-command is a kind of its own; effect
// 15 becomes "Fxx" whatever its parameter. Effects from 36 up share "?xx".
void NameEffect(const PatternCell& cell, char name[8]) {
  name[0] = EffectLetter(cell.effect);
  if (cell.effect == EFFECT_EXTENDED) {
    name[1] = EffectLetter(static_cast<uint8_t>(cell.effect_param >> 4));
    name[2] = 'x';
  } else {
    name[1] = 'x';
    name[2] = 'x';
  }
  name[3] = '\0';
}

void NameVolumeCommand(uint8_t volume_command, char name[8]) {
  // Copies six characters and the terminator; index 4 is the '?', so 0x53 becomes "vol 5x". The
  // lower-case 'v' is what PrintUnperformedSummary tells volume commands by, as EffectLetter never
  // returns it.
  memcpy(name, "vol ?x", 7);
  name[4] = EffectLetter(static_cast<uint8_t>(volume_command >> 4));
}

void Count(UnperformedSummary* summary, const char name[8], int32_t order, int32_t pattern, int32_t row,
           int32_t channel) {
  // Raised before the lookup, so total equals the sum of the listed counts plus kinds_dropped.
  ++summary->total;
  for (int32_t i = 0; i < summary->kind_count; ++i) {
    if (strcmp(summary->kinds[i].name, name) == 0) {
      ++summary->kinds[i].count;
      return;
    }
  }
  // With the table full, kinds already listed go on counting above; a command of another kind only
  // raises total and kinds_dropped.
  if (summary->kind_count == UNPERFORMED_KINDS_MAX) {
    ++summary->kinds_dropped;
    return;
  }
  // The place is stored only when a kind is new. As the cells arrive in play order, it is the
  // first one.
  UnperformedKind& kind = summary->kinds[summary->kind_count++];
  memcpy(kind.name, name, sizeof kind.name);
  kind.count = 1;
  kind.first_order = order;
  kind.first_pattern = pattern;
  kind.first_row = row;
  kind.first_channel = channel + 1;
}

}  // namespace

// Describes the intro's engine, not the tracker engine. The list is kept by hand, so an effect
// added to that engine has to be added here as well, or the reports will still name it.
bool EffectPerformed(const PatternCell& cell) {
  switch (cell.effect) {
    case 1: case 2: case 3: case 4: case 8: case 10: case 12: case 13: case 20:
      return true;
    case EFFECT_ARPEGGIO:
      return true;  // with parameter 0 it is "no effect"; otherwise performed
    case EFFECT_PORTA_AND_VOLUME_SLIDE:
      // 500 counts as performed, while 504 is reported for the slide it asks for.
      return cell.effect_param == 0;  // only the portamento half is performed
    default:
      return false;
  }
}

bool VolumeCommandPerformed(uint8_t volume_command) {
  if (volume_command == 0) return true;
  // 0x01 to 0x0F and 0x51 to 0x5F are what remains unperformed: 0x50 passes, 0x51 does not.
  if (volume_command >= 0x10 && volume_command <= 0x50) return true;
  return volume_command >= 0x60;
}

// Judges by the intro engine's rules whichever engine the module is set to, unlike
// SummariseUnperformedCommands. A cell whose effect and volume command are both ignored gives two
// lines and adds two to the result.
int32_t ReportUnperformedCommands(const Module* module, FILE* out) {
  int32_t count = 0;
  ForEachPlayedCell(module, [&](const PatternCell& cell, int32_t order, int32_t pattern, int32_t row,
                                int32_t channel) {
    if (!EffectPerformed(cell)) {
      PrintWhere(out, order, pattern, row, channel);
      if (cell.effect == EFFECT_PORTA_AND_VOLUME_SLIDE) {
        fprintf(out, "effect 5%02X: its volume slide is not performed\n", cell.effect_param);
      } else {
        fprintf(out, "effect %c%02X (%d) is not performed\n", EffectLetter(cell.effect), cell.effect_param,
                cell.effect);
      }
      ++count;
    }
    if (!VolumeCommandPerformed(cell.volume_command)) {
      PrintWhere(out, order, pattern, row, channel);
      fprintf(out, "volume column %02X is not performed\n", cell.volume_command);
      ++count;
    }
  });
  return count;
}

void SummariseUnperformedCommands(const Module* module, UnperformedSummary* summary) {
  // Clearing first lets a caller use the same record again for another song; Count relies on both
  // counters starting at zero.
  memset(summary, 0, sizeof *summary);
  // What the engine that plays the song leaves out: the tracker engine
  // leaves out only what the tracker itself has no action for.
  const bool tracker = PlaysThroughTracker(module);
  ForEachPlayedCell(module, [&](const PatternCell& cell, int32_t order, int32_t pattern, int32_t row,
                                int32_t channel) {
    char name[8];
    if (tracker ? !TrackerPerformsEffect(cell) : !EffectPerformed(cell)) {
      NameEffect(cell, name);
      Count(summary, name, order, pattern, row, channel);
    }
    if (tracker ? !TrackerPerformsVolumeCommand(cell.volume_command)
                : !VolumeCommandPerformed(cell.volume_command)) {
      NameVolumeCommand(cell.volume_command, name);
      Count(summary, name, order, pattern, row, channel);
    }
  });
}

void PrintUnperformedSummary(const UnperformedSummary& summary, const char* song_name, FILE* out) {
  if (summary.total == 0) return;
  fprintf(out, "%s: %d command%s with no action here (the song plays on without them):\n", song_name,
          summary.total, summary.total == 1 ? "" : "s");
  for (int32_t i = 0; i < summary.kind_count; ++i) {
    const UnperformedKind& kind = summary.kinds[i];
    // For "vol 5x" the text starts at index 4, so the line reads "volume column 5x" and does not
    // say "vol" twice.
    fprintf(out, "%s: %s %s: %d time%s, first in pattern %d row %d (order %d, channel %d)\n", song_name,
            kind.name[0] == 'v' ? "volume column" : "effect", kind.name[0] == 'v' ? kind.name + 4 : kind.name,
            kind.count, kind.count == 1 ? "" : "s", kind.first_pattern, kind.first_row, kind.first_order,
            kind.first_channel);
  }
  if (summary.kinds_dropped > 0) fprintf(out, "%s: and %d more\n", song_name, summary.kinds_dropped);
}

void FormatUnperformedLine(const UnperformedSummary& summary, char* out, size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  if (summary.total == 0) return;
  // snprintf returns the full length, 11, even when the buffer is shorter. With size 8, used is
  // then past the end, and the tests on used below prevent any further write.
  size_t used = static_cast<size_t>(snprintf(out, size, "not played:"));
  int32_t shown = 0;
  for (; shown < summary.kind_count; ++shown) {
    char item[32];
    const UnperformedKind& kind = summary.kinds[shown];
    // The first item is " E9x 12" and later ones are ", Fxx 3", so the separator is part of the
    // measured length.
    const int length = snprintf(item, sizeof item, "%s %s %d", shown == 0 ? "" : ",", kind.name, kind.count);
    // Room is kept for " +NN more".
    if (used + static_cast<size_t>(length) + 10 >= size) break;
    // The extra byte is the terminator, which keeps the line complete after each item. With size
    // 40, two items of 7 characters bring used from 11 to 25; a third gives 25 + 7 + 10 = 42 and
    // stops the loop.
    memcpy(out + used, item, static_cast<size_t>(length) + 1);
    used += static_cast<size_t>(length);
  }
  // Adds the listed kinds that found no room to what the full table turned away.
  const int32_t rest = summary.kind_count - shown + summary.kinds_dropped;
  if (rest > 0 && used + 1 < size) snprintf(out + used, size - used, " +%d more", rest);
}
