// The tracker engine's own playback state: one record per track with the
// tracker's per-channel fields and memories, and the song-wide flow state
// (pattern delay, breaks, jumps, the once-through record). Written only by
// the tracker's tick handler and its reset, on the mixing loop's thread.
#pragma once

#include <stdint.h>

#include "replayer/module.h"

struct Voice;

// One envelope's running state: the tick counter (the tracker's 16-bit one,
// so a retrigger's 65535 steps to 0), the point it heads for, its value and
// slope in 1/256 units.
struct EnvelopeRun {
  uint16_t tick;
  int32_t point;
  int32_t value;
  int32_t slope;
};

struct TrackerChannel {
  Voice* voice;
  const Instrument* instrument;  // the playing instrument
  const Sample* sample;  // the playing sample
  uint8_t instrument_number;  // last one named on the track, 0 none
  uint8_t note;  // last note started, 1..96, 0 none
  int8_t relative_note;
  int8_t finetune;  // -128..127
  uint8_t volume_column;
  uint8_t effect;
  uint8_t param;
  uint8_t cell_note;  // the row's note and instrument, for a note delay
  uint8_t cell_instrument;
  bool new_note;  // the voice restarts on this tick
  bool vibrato_row;  // the row vibrates (4xy, 6xy or volume column Bx)
  bool note_stopped;  // its pitch went out of reach: silent until the next note
  uint8_t sample_offset;  // 9xx memory
  uint32_t start_position;

  int32_t real_period;  // the period the slides move
  int32_t out_period;  // after vibrato, arpeggio, glissando
  int32_t want_period;  // tone portamento target
  uint8_t porta_direction;  // 0 none, 1 period rising, 2 period falling
  int32_t porta_speed;  // period units per tick
  uint8_t glissando;

  uint8_t porta_up_speed, porta_down_speed;
  uint8_t fine_up_speed, fine_down_speed;
  uint8_t extra_fine_up_speed, extra_fine_down_speed;
  uint8_t vibrato_position, vibrato_speed, vibrato_depth;
  uint8_t tremolo_position, tremolo_speed, tremolo_depth;
  uint8_t wave_control;  // low nibble vibrato, high nibble tremolo
  uint8_t volume_slide_speed;
  uint8_t fine_volume_up_speed, fine_volume_down_speed;
  uint8_t global_slide_speed;
  uint8_t panning_slide_speed;
  uint8_t retrig_speed, retrig_volume, retrig_count;
  uint8_t tremor_param, tremor_position;
  uint8_t loop_row, loop_count;

  int32_t real_volume;  // 0..64
  int32_t out_volume;  // after tremolo and tremor
  int32_t old_volume;  // the playing sample's defaults
  int32_t old_panning;
  int32_t out_panning;  // 0..255

  bool sustain_active;  // key held
  int32_t fade_level;  // 65536 = full
  int32_t fade_speed;
  EnvelopeRun volume_envelope;
  EnvelopeRun panning_envelope;
  uint8_t auto_vibrato_position;
  int32_t auto_vibrato_amplitude;  // 8.8
  int32_t auto_vibrato_sweep;  // 8.8 per tick, 0 once at full depth

  // What the voice output works from on this tick.
  float final_volume;  // 0..1
  int32_t final_panning;  // 0..255
  int32_t final_period;
};

struct TrackerSong {
  int32_t pattern_delay;  // EEx of the row, repetitions + 1
  int32_t pattern_delay_left;  // repetitions still to play
  int32_t break_row;  // row the next pattern starts at (and the loop's row)
  bool break_flag;  // a pattern loop jumps back at this row's end
  bool jump_flag;  // Bxx or Dxx on this row
  int32_t jump_order;  // -1 none: the order after this one
  bool reading_row;  // tick 0 read the row's cells
  bool pass_ended;  // the song came back to a row it played once through
  bool square_root_panning;  // else linear: the pan law of the tracker that wrote the song
  uint8_t visited[ORDER_TABLE_SIZE][32];  // (order, row) bits of the first pass
};

struct TrackerState {
  TrackerChannel channels[MAX_CHANNELS];
  TrackerSong song;
};

extern TrackerState tracker_state;
