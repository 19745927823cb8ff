// The tracker's note tables and period arithmetic (tracker_pitch.h). Any
// thread: the tables are built once at first use, before playback reads them
// (ResetTracker calls NotePeriod), and only read afterwards.
#include "replayer/tracker/tracker_pitch.h"

#include <math.h>

namespace {

// ProTracker's periods × 4 for 1/8 semitones, from the B below C to A#.
constexpr uint16_t AMIGA_EIGHTHS[96] = {
    907, 900, 894, 887, 881, 875, 868, 862, 856, 850, 844, 838, 832, 826, 820, 814, 808, 802, 796, 791,
    785, 779, 774, 768, 762, 757, 752, 746, 741, 736, 730, 725, 720, 715, 709, 704, 699, 694, 689, 684,
    678, 675, 670, 665, 660, 655, 651, 646, 640, 636, 632, 628, 623, 619, 614, 610, 604, 601, 597, 592,
    588, 584, 580, 575, 570, 567, 563, 559, 555, 551, 547, 543, 538, 535, 532, 528, 524, 520, 516, 513,
    508, 505, 502, 498, 494, 491, 487, 484, 480, 477, 474, 470, 467, 463, 460, 457};

constexpr uint32_t LINEAR_TOP_PERIOD = 9983;  // the last period of the octave arithmetic
constexpr double LINEAR_TOP_FREQUENCY = 8363.0 * 256.0;  // period 0 of octave 14: 2^8 × C-4
constexpr double PERIODS_PER_OCTAVE = 768.0;
constexpr double AMIGA_CLOCK = 8363.0 * 1712.0;

int32_t AmigaEighth(int32_t eighth) {
  return (static_cast<int32_t>(AMIGA_EIGHTHS[eighth % 96]) * 32) >> (eighth / 96);
}

struct NoteTables {
  uint16_t linear[NOTE_TABLE_SIZE];
  uint16_t amiga[NOTE_TABLE_SIZE];
};

NoteTables BuildTables() {
  NoteTables tables = {};
  for (int32_t i = 0; i < NOTE_TABLE_SIZE; ++i) {
    tables.linear[i] = static_cast<uint16_t>(7744 - 4 * i);
    // 16 steps per semitone: the odd ones halfway between two eighths.
    const int32_t eighth = i / 2;
    int32_t period = AmigaEighth(eighth);
    if ((i & 1) != 0) period = (period + AmigaEighth(eighth + 1)) / 2;
    tables.amiga[i] = static_cast<uint16_t>(period);
  }
  return tables;
}

const NoteTables& Tables() {
  static const NoteTables tables = BuildTables();
  return tables;
}

int32_t FineStep(int32_t finetune) { return (finetune >> 3) + 16; }  // 0..31

}  // namespace

int32_t NoteTableIndex(int32_t real_note, int32_t finetune) {
  if (real_note < 0) return -1;
  const int32_t index = real_note * 16 + FineStep(finetune);
  return index < NOTE_TABLE_SIZE ? index : -1;
}

int32_t NotePeriod(bool linear, int32_t index) {
  if (index < 0) index = 0;
  if (index >= NOTE_TABLE_SIZE) index = NOTE_TABLE_SIZE - 1;
  return linear ? Tables().linear[index] : Tables().amiga[index];
}

int32_t SnapToSemitone(bool linear, int32_t period, int32_t finetune, int32_t semitones) {
  // The semitone whose period lies within half a semitone above `period`:
  // the highest one whose half-step-lower period is still above it.
  const int32_t fine = FineStep(finetune);
  int32_t low = 0;
  int32_t high = 8 * 12;
  while (high - low > 1) {
    const int32_t middle = (low + high) / 2;
    int32_t probe = middle * 16 + fine - 8;
    if (probe < 0) probe = 0;
    if (period >= NotePeriod(linear, probe)) {
      high = middle;
    } else {
      low = middle;
    }
  }
  int32_t index = low * 16 + fine + semitones * 16;
  if (index > ARPEGGIO_TOP_INDEX) index = ARPEGGIO_TOP_INDEX;
  return NotePeriod(linear, index);
}

double PeriodFrequency(bool linear, int32_t period) {
  if (period <= 0) return 0.0;
  if (!linear) return AMIGA_CLOCK / period;
  // The octave as the tracker's 32-bit arithmetic gives it: past 9983 the
  // subtraction wraps and the octave, taken modulo 32, climbs from near
  // silence back round to the top (the reference plays it so).
  const uint32_t octaves_up = (LINEAR_TOP_PERIOD - static_cast<uint32_t>(period)) / 768u;
  const uint32_t shift = (14u - octaves_up) & 31u;
  const double within = exp2(-static_cast<double>(period % 768) / PERIODS_PER_OCTAVE);
  return LINEAR_TOP_FREQUENCY * within / static_cast<double>(1u << shift);
}
