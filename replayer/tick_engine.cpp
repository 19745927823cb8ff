// The row and tick engine: moves tick, row and order, reads cells on a row's
// first tick and runs the continuous effects on the others, then hands every
// channel to the voice update. Runs on the mixing loop's thread only; works on
// the Module and the `channels` table, allocates nothing.
#include "replayer/tick_engine.h"

#include <math.h>
#include <stddef.h>

#include "replayer/module.h"
#include "replayer/voice_update.h"

namespace {

constexpr uint8_t EFFECT_ARPEGGIO = 0;
constexpr uint8_t EFFECT_PORTA_UP = 1;
constexpr uint8_t EFFECT_PORTA_DOWN = 2;
constexpr uint8_t EFFECT_TONE_PORTA = 3;
constexpr uint8_t EFFECT_VIBRATO = 4;
constexpr uint8_t EFFECT_TONE_PORTA_VOLUME_SLIDE = 5;
constexpr uint8_t EFFECT_SET_PANNING = 8;
constexpr uint8_t EFFECT_VOLUME_SLIDE = 10;
constexpr uint8_t EFFECT_SET_VOLUME = 12;
constexpr uint8_t EFFECT_PATTERN_BREAK = 13;
constexpr uint8_t EFFECT_KEY_OFF = 20;

constexpr int32_t MAX_VOLUME = 64;
constexpr int32_t PORTA_UP_LIMIT = 56;  // lowest period portamento up reaches
constexpr int32_t LINEAR_BASE_PERIOD = 7680;  // period of note 0, finetune 0
constexpr int32_t PERIOD_PER_SEMITONE = 64;
constexpr int32_t FADEOUT_FULL = 65536;
constexpr double VIBRATO_PI = 3.141592;

// The instrument and sample that a channel plays on this tick.
struct ChannelLookup {
  Instrument* instrument;
  Sample* sample;
  bool instrument_in_range;
};

int32_t ClampVolume(int32_t volume) {
  if (volume < 0) return 0;
  if (volume > MAX_VOLUME) return MAX_VOLUME;
  return volume;
}

// A slide down has only the floor: a volume that a set-volume command left
// above 64 stays above it while it falls.
int32_t LowerVolume(int32_t volume, int32_t amount) {
  int32_t lowered = volume - amount;
  return lowered < 0 ? 0 : lowered;
}

// Portamento down and the panning slides have no limit of their own, so a
// slide repeated for hours would pass the 32-bit range. They stop at
// SLIDE_LIMIT instead, far beyond what can be heard: a period this high plays
// at 0 Hz and a panning this far out is sent to the voice as 0 or 255.
constexpr int32_t SLIDE_LIMIT = 1 << 30;

int32_t SlideWithinLimit(int32_t value, int32_t change) {
  int64_t moved = static_cast<int64_t>(value) + change;
  if (moved > SLIDE_LIMIT) return SLIDE_LIMIT;
  if (moved < -SLIDE_LIMIT) return -SLIDE_LIMIT;
  return static_cast<int32_t>(moved);
}

// The order positions that are played: song_length, kept inside the order
// table so that a header with more than 256 orders cannot index past it.
int32_t PlayedOrderCount(const Module* module) {
  if (module->song_length < 0) return 0;
  if (module->song_length > ORDER_TABLE_SIZE) return ORDER_TABLE_SIZE;
  return module->song_length;
}

int32_t ActiveChannelCount(const Module* module) {
  if (module->channel_count < 0) return 0;
  if (module->channel_count > MAX_CHANNELS) return MAX_CHANNELS;
  return module->channel_count;
}

// Null when the order position names no pattern record.
const Pattern* PatternAtOrder(const Module* module, int32_t order) {
  if (module->patterns == nullptr || order < 0 || order >= ORDER_TABLE_SIZE) return nullptr;
  int32_t number = module->order_table[order];
  if (number >= module->pattern_slots) return nullptr;
  return &module->patterns[number];
}

int32_t RowCountAtOrder(const Module* module, int32_t order) {
  const Pattern* pattern = PatternAtOrder(module, order);
  if (pattern == nullptr || pattern->row_count < 0) return 0;
  return pattern->row_count;
}

// The cells of the current row, or null when there are none to read (no
// pattern, no cell storage, or a row outside the pattern).
const PatternCell* CurrentRowCells(const Module* module) {
  const Pattern* pattern = PatternAtOrder(module, module->order);
  if (pattern == nullptr || pattern->cells == nullptr) return nullptr;
  if (module->row < 0 || module->row >= pattern->row_count) return nullptr;
  return pattern->cells + static_cast<size_t>(module->row) * static_cast<size_t>(module->channel_count);
}

// Done afresh on every tick. Anything missing (instrument out of range, a
// note past the sample map, a slot of 16 or more, an empty slot) yields
// silent_sample, so the caller always gets a sample it may read.
ChannelLookup LookUpInstrument(const Module* module, const Channel* channel) {
  ChannelLookup found = {&empty_instrument, &silent_sample, false};
  if (module->instruments == nullptr || channel->instrument >= module->instrument_count) return found;
  found.instrument = &module->instruments[channel->instrument];
  found.instrument_in_range = true;
  if (channel->note >= SAMPLE_MAP_SIZE) return found;
  uint8_t slot = found.instrument->sample_map[channel->note];
  if (slot >= MAX_INSTRUMENT_SAMPLES || found.instrument->samples[slot] == nullptr) return found;
  found.sample = found.instrument->samples[slot];
  return found;
}

void ApplyFadeout(Channel* channel, const Instrument* instrument) {
  if (channel->key_released == 0) return;
  channel->fadeout_volume -= instrument->fadeout;
  if (channel->fadeout_volume < 0) channel->fadeout_volume = 0;
  channel->update_flags |= UPDATE_VOLUME;
}

void StepEnvelopeIfRunning(Channel* channel, Instrument* instrument) {
  if ((instrument->volume_envelope_flags & ENVELOPE_ON) == 0 || channel->envelope_done != 0) return;
  Envelope envelope = VolumeEnvelope(instrument);
  StepVolumeEnvelope(channel, &envelope);
}

void AdvanceVibratoPosition(Channel* channel) {
  int32_t position = channel->vibrato_position + static_cast<int8_t>(channel->vibrato_speed);
  if (position > 31) position -= 64;
  channel->vibrato_position = static_cast<int8_t>(position);
}

void ApplyFirstTickEffect(Module* module, Channel* channel, const PatternCell& cell) {
  uint8_t param = cell.effect_param;
  uint8_t hi = param >> 4;
  uint8_t lo = param & 15;
  switch (cell.effect) {
    case EFFECT_PORTA_UP:
      if (param != 0) channel->porta_up_speed = param;
      break;
    case EFFECT_PORTA_DOWN:
      if (param != 0) channel->porta_down_speed = param;
      break;
    case EFFECT_TONE_PORTA:
      if (param != 0) channel->porta_speed = param;
      channel->porta_target = channel->note_period;
      channel->update_flags &= static_cast<uint8_t>(~(UPDATE_TRIGGER | UPDATE_FREQUENCY));
      break;
    case EFFECT_VIBRATO:
      if (hi != 0) channel->vibrato_speed = hi;
      if (lo != 0) channel->vibrato_depth = lo;
      ComputeVibrato(channel);
      break;
    case EFFECT_SET_PANNING:
      channel->panning = param;
      channel->update_flags |= UPDATE_PANNING;
      break;
    case EFFECT_VOLUME_SLIDE:
      if (param != 0) channel->volume_slide = param;
      break;
    case EFFECT_SET_VOLUME:
      channel->volume = param;  // not clamped: C50 stores 80
      channel->update_flags |= UPDATE_VOLUME;
      break;
    case EFFECT_PATTERN_BREAK: {
      int32_t target = 10 * hi + lo;
      module->next_row = target > 63 ? 0 : target;
      int32_t next = module->order + 1;
      module->next_order = next < PlayedOrderCount(module) ? next : 0;
      break;
    }
    default:
      break;
  }
}

void ApplyVolumeColumnOtherTick(Channel* channel, uint8_t volume_command) {
  int32_t lo = volume_command & 15;
  switch (volume_command >> 4) {
    case 0x6:
      channel->volume = LowerVolume(channel->volume, lo);
      channel->update_flags |= UPDATE_VOLUME;
      break;
    case 0x7:
      channel->volume = ClampVolume(channel->volume + lo);
      channel->update_flags |= UPDATE_VOLUME;
      break;
    case 0xB:
      channel->vibrato_depth = static_cast<uint8_t>(lo);
      ComputeVibrato(channel);
      AdvanceVibratoPosition(channel);
      break;
    case 0xD:
      channel->panning = SlideWithinLimit(channel->panning, -lo);
      channel->update_flags |= UPDATE_PANNING;
      break;
    case 0xE:
      channel->panning = SlideWithinLimit(channel->panning, lo);
      channel->update_flags |= UPDATE_PANNING;
      break;
    case 0xF:
      StepTonePortamento(channel);
      break;
    default:
      break;
  }
}

void ApplyOtherTickEffect(const Module* module, Channel* channel, const PatternCell& cell) {
  uint8_t param = cell.effect_param;
  switch (cell.effect) {
    case EFFECT_ARPEGGIO: {
      if (param == 0) break;
      bool linear = (module->module_flags & LINEAR_FREQUENCIES) != 0;
      int32_t phase = module->tick % 3;
      if (linear && phase == 1) channel->period_delta = PERIOD_PER_SEMITONE * (param >> 4);
      if (linear && phase == 2) channel->period_delta = PERIOD_PER_SEMITONE * (param & 15);
      channel->update_flags |= UPDATE_FREQUENCY;
      break;
    }
    case EFFECT_PORTA_UP:
      channel->period -= 4 * channel->porta_up_speed;
      if (channel->period < PORTA_UP_LIMIT) channel->period = PORTA_UP_LIMIT;
      channel->update_flags |= UPDATE_FREQUENCY;
      break;
    case EFFECT_PORTA_DOWN:
      channel->period = SlideWithinLimit(channel->period, 4 * channel->porta_down_speed);
      channel->update_flags |= UPDATE_FREQUENCY;
      break;
    case EFFECT_TONE_PORTA:
      StepTonePortamento(channel);
      break;
    case EFFECT_VIBRATO:
      ComputeVibrato(channel);
      AdvanceVibratoPosition(channel);
      break;
    case EFFECT_VOLUME_SLIDE: {
      // No slide remembered yet: nothing changes, so no volume update either
      // (one would recompute the same gains).
      int32_t hi = channel->volume_slide >> 4;
      int32_t lo = channel->volume_slide & 15;
      if (hi != 0) {
        channel->volume = ClampVolume(channel->volume + hi);
        channel->update_flags |= UPDATE_VOLUME;
      } else if (lo != 0) {
        channel->volume = LowerVolume(channel->volume, lo);
        channel->update_flags |= UPDATE_VOLUME;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void ApplyInstrument(Channel* channel, const Sample* sample) {
  channel->volume = sample->volume;
  channel->panning = static_cast<int32_t>(sample->panning);
  channel->envelope_volume = MAX_VOLUME;
  channel->envelope_point = 0;
  channel->envelope_tick = 0;
  channel->envelope_slope = 0;
  channel->envelope_done = 0;
  channel->panning_envelope_value = 32;
  channel->key_released = 0;
  channel->fadeout_volume = FADEOUT_FULL;
  if ((channel->waveform_control & 15) < 4) channel->vibrato_position = 0;
  channel->update_flags |= UPDATE_VOLUME | UPDATE_PANNING;
}

void ApplyVolumeCommand(Channel* channel, uint8_t volume_command) {
  int32_t lo = volume_command & 15;
  if (volume_command >= 0x10 && volume_command <= 0x50) {
    channel->volume = volume_command - 16;
    channel->update_flags |= UPDATE_VOLUME;
    return;
  }
  switch (volume_command >> 4) {
    case 0x6:
    case 0x8:
      channel->volume = LowerVolume(channel->volume, lo);
      channel->update_flags |= UPDATE_VOLUME;
      break;
    case 0x7:
    case 0x9:
      channel->volume = ClampVolume(channel->volume + lo);
      channel->update_flags |= UPDATE_VOLUME;
      break;
    case 0xA:
      channel->vibrato_speed = static_cast<uint8_t>(lo);
      break;
    case 0xB:
      channel->vibrato_depth = static_cast<uint8_t>(lo);
      break;
    case 0xC:
      channel->panning = lo * 16;
      channel->update_flags |= UPDATE_PANNING;
      break;
    case 0xD:
      channel->panning = SlideWithinLimit(channel->panning, -lo);
      channel->update_flags |= UPDATE_PANNING;
      break;
    case 0xE:
      channel->panning = SlideWithinLimit(channel->panning, lo);
      channel->update_flags |= UPDATE_PANNING;
      break;
    case 0xF:
      // The period already took the note's value this row, so the pitch
      // changes at once; only the sample restart is held back.
      if (lo != 0) channel->porta_speed = static_cast<uint8_t>(lo * 16);
      channel->porta_target = channel->note_period;
      channel->update_flags &= static_cast<uint8_t>(~UPDATE_TRIGGER);
      break;
    default:
      break;  // 0x01..0x0F and 0x51..0x5F do nothing
  }
}

void StepVolumeEnvelope(Channel* channel, const Envelope* envelope) {
  const EnvelopePoint* points = envelope->points;
  // A malformed instrument may claim more points than the record holds, or a
  // loop start outside its points: neither may be read.
  int32_t count = envelope->point_count < MAX_ENVELOPE_POINTS ? envelope->point_count : MAX_ENVELOPE_POINTS;
  int32_t point = channel->envelope_point;
  int32_t tick = channel->envelope_tick;
  if (point >= 0 && point < count) {
    if (tick < points[point].x) {
      channel->envelope_value = static_cast<int32_t>(static_cast<uint32_t>(channel->envelope_value) +
                                                     static_cast<uint32_t>(channel->envelope_slope));
    } else {
      // Every point whose tick has come is passed on this tick, so points that
      // share a tick never wait for one that has gone by. The loop is taken
      // once per tick: a loop of no length stops at its end until the next.
      bool looped = false;
      while (point < count && tick >= points[point].x) {
        if ((envelope->envelope_flags & ENVELOPE_LOOP) != 0 && point == envelope->loop_end_point &&
            envelope->loop_start_point < count) {
          if (looped) break;
          looped = true;
          point = envelope->loop_start_point;
          tick = points[point].x;
        }
        if (point == count - 1) {
          channel->envelope_volume = points[point].y;
          channel->envelope_done = 1;
          channel->envelope_point = point;
          channel->envelope_tick = tick;
          channel->update_flags |= UPDATE_VOLUME;
          return;
        }
        if ((envelope->envelope_flags & ENVELOPE_SUSTAIN) != 0 && point == envelope->sustain_point &&
            channel->key_released == 0) {
          channel->envelope_volume = points[point].y;
          channel->envelope_point = point;
          channel->envelope_tick = tick;
          channel->update_flags |= UPDATE_VOLUME;
          return;
        }
        const EnvelopePoint& from = points[point];
        const EnvelopePoint& to = points[point + 1];
        // Wrapping 32-bit arithmetic as the platform's integers have it; the
        // 64-bit quotient only keeps malformed points from trapping.
        int32_t rise = static_cast<int32_t>((static_cast<uint32_t>(to.y) << 16) - (static_cast<uint32_t>(from.y) << 16));
        int32_t run = static_cast<int32_t>(to.x) - static_cast<int32_t>(from.x);
        channel->envelope_slope = run == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(rise) / run);
        channel->envelope_value = static_cast<int32_t>(static_cast<uint32_t>(from.y) << 16);
        point += 1;
      }
    }
  }
  channel->envelope_volume = channel->envelope_value >> 16;
  channel->envelope_point = point;
  channel->envelope_tick = tick + 1;
  channel->update_flags |= UPDATE_VOLUME;
}

void ComputeVibrato(Channel* channel) {
  int32_t position = channel->vibrato_position;
  int32_t magnitude = 255;
  switch (channel->waveform_control & 3) {
    case 0:
      magnitude = static_cast<int32_t>(fabs(sin(2.0 * position * VIBRATO_PI / 64.0) * 256.0));
      break;
    case 1:
      magnitude = (position & 31) * 8;
      if (position < 0) magnitude = 255 - magnitude;
      break;
    default:
      break;  // square
  }
  int32_t amount = ((magnitude * channel->vibrato_depth) >> 7) * 4;
  channel->period_delta = position >= 0 ? -amount : amount;
  channel->update_flags |= UPDATE_FREQUENCY;
}

void StepTonePortamento(Channel* channel) {
  int32_t step = 4 * channel->porta_speed;
  if (channel->period < channel->porta_target) {
    channel->period += step;
    if (channel->period > channel->porta_target) channel->period = channel->porta_target;
  } else if (channel->period > channel->porta_target) {
    channel->period -= step;
    if (channel->period < channel->porta_target) channel->period = channel->porta_target;
  }
  channel->update_flags |= UPDATE_FREQUENCY;
}

void ProcessRow(Module* module) {
  module->next_order = -1;
  module->next_row = -1;
  const PatternCell* row_cells = CurrentRowCells(module);
  if (row_cells == nullptr) return;
  bool linear = (module->module_flags & LINEAR_FREQUENCIES) != 0;
  int32_t channel_count = ActiveChannelCount(module);
  for (int32_t c = 0; c < channel_count; ++c) {
    const PatternCell& cell = row_cells[c];
    Channel* channel = &channels[c];
    bool porta = cell.effect == EFFECT_TONE_PORTA || cell.effect == EFFECT_TONE_PORTA_VOLUME_SLIDE;
    bool has_note = cell.note != 0 && cell.note != NOTE_KEY_OFF;

    if (cell.instrument != 0 && !porta) channel->instrument = cell.instrument - 1;
    if (has_note && !porta) channel->note = cell.note - 1;
    ChannelLookup found = LookUpInstrument(module, channel);
    if (found.instrument_in_range && !porta) channel->sample = found.sample;

    channel->update_flags = 0;
    if (has_note) {
      channel->real_note = static_cast<uint8_t>(cell.note + found.sample->relative_note - 1);
      if (linear) {
        channel->note_period =
            LINEAR_BASE_PERIOD - PERIOD_PER_SEMITONE * channel->real_note - found.sample->finetune / 2;
      }
      if (!porta) channel->period = channel->note_period;
      channel->update_flags = UPDATE_TRIGGER;
    }
    channel->period_delta = 0;
    channel->update_flags |= UPDATE_FREQUENCY | UPDATE_VOLUME;

    if (cell.instrument != 0) ApplyInstrument(channel, found.sample);
    if (cell.volume_command != 0) ApplyVolumeCommand(channel, cell.volume_command);
    if (cell.note == NOTE_KEY_OFF || cell.effect == EFFECT_KEY_OFF) channel->key_released = 1;

    if ((found.instrument->volume_envelope_flags & ENVELOPE_ON) != 0) {
      StepEnvelopeIfRunning(channel, found.instrument);
    } else if (channel->key_released != 0) {
      channel->envelope_volume = 0;  // without an envelope a key-off silences at once
    }
    ApplyFadeout(channel, found.instrument);

    ApplyFirstTickEffect(module, channel, cell);
    UpdateVoice(channel, found.sample, module);
  }
}

void ProcessTick(Module* module) {
  const PatternCell* row_cells = CurrentRowCells(module);
  if (row_cells == nullptr) return;
  int32_t channel_count = ActiveChannelCount(module);
  for (int32_t c = 0; c < channel_count; ++c) {
    const PatternCell& cell = row_cells[c];
    Channel* channel = &channels[c];
    ChannelLookup found = LookUpInstrument(module, channel);
    channel->period_delta = 0;
    channel->update_flags = 0;
    StepEnvelopeIfRunning(channel, found.instrument);
    ApplyFadeout(channel, found.instrument);
    ApplyVolumeColumnOtherTick(channel, cell.volume_command);
    ApplyOtherTickEffect(module, channel, cell);
    UpdateVoice(channel, found.sample, module);
  }
}

Module* AdvanceTick(Module* module) {
  if (module->tick == 0) {
    if (module->next_order >= 0) module->order = module->next_order;
    if (module->next_row >= 0) module->row = module->next_row;
    // A break may name a row that the new pattern does not have: the pattern
    // is then played from its start, as for a break target above 63.
    if (module->row >= RowCountAtOrder(module, module->order)) module->row = 0;
    ProcessRow(module);
    if (module->next_row == -1) {
      module->next_row = module->row + 1;
      if (module->next_row >= RowCountAtOrder(module, module->order)) {
        int32_t played = PlayedOrderCount(module);
        int32_t next = module->order + 1;
        if (next >= played) {
          next = module->restart_position;
          if (next < 0 || next >= played) next = 0;
        }
        module->next_order = next;
        module->next_row = 0;
      }
    }
  } else {
    ProcessTick(module);
  }
  module->tick += 1;
  if (module->tick >= module->speed + module->extra_ticks) {
    module->extra_ticks = 0;
    module->tick = 0;
  }
  return module;
}
