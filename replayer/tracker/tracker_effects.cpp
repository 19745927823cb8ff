// The effect column and the volume column of one track: what tick 0 of a
// read row does, and what every later tick (and every tick of a row that a
// pattern delay repeats) does, with the tracker's parameter memories.
// Mixing loop's thread; tracker state, the Module's song flow fields.
#include "audio/mix_loop.h"
#include "replayer/module.h"
#include "replayer/tracker/tracker_channel.h"
#include "replayer/tracker/tracker_pitch.h"
#include "replayer/tracker/tracker_state.h"

namespace {

// Carries out the commands of one track's cell in two halves: FirstTickEffects for the tick that
// reads the row, LaterTickEffects for the others. In both, the volume column acts before the
// effect column, so the effect works on what the column left. Slides change real_volume or
// real_period and refresh the matching out_ field, while vibrato, tremolo, arpeggio and tremor
// write only the out_ field, so the base value survives them. StepEnvelopes reads the out_ fields
// afterwards on the same tick. Jumps, breaks, loops and pattern delays only leave requests in
// tracker_state.song, which LeaveRow takes up when the row ends.
constexpr int32_t MAX_VOLUME = 64;
constexpr int32_t MAX_GLOBAL_VOLUME = 64;
// These bounds hold for SlidePeriod; TonePortamento is bounded by want_period instead.
constexpr int32_t LOWEST_PERIOD = 1;
constexpr int32_t HIGHEST_PERIOD = 31999;

// The tracker's vibrato and tremolo sine, a half wave in 32 steps.
constexpr uint8_t VIBRATO_SINE[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                      224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                      212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }

int32_t TickOfRow(const Module* module) { return module->tick; }

// Callers may pass sums outside the range: 60 + 15 ends at 64 and 3 - 8 at 0. Writing out_volume
// too replaces a tremolo or tremor value left from an earlier tick.
void SetVolume(TrackerChannel* channel, int32_t volume) {
  channel->real_volume = Clamp(volume, 0, MAX_VOLUME);
  channel->out_volume = channel->real_volume;
}

// A smaller period is a higher pitch, so callers pass a negative change to slide up. Writing
// out_period as well drops any vibrato or arpeggio offset.
void SlidePeriod(TrackerChannel* channel, int32_t change) {
  channel->real_period = Clamp(channel->real_period + change, LOWEST_PERIOD, HIGHEST_PERIOD);
  channel->out_period = channel->real_period;
}

// The parameter, or the memory when it is 0; the memory keeps what was used.
uint8_t Remembered(uint8_t param, uint8_t* memory) {
  if (param == 0) param = *memory;
  *memory = param;
  return param;
}

// The upper digit wins when both are set: 0x48 slides up by 4 and the 8 is ignored, while 0x08
// slides down by 8. Both digits share one memory byte, so a parameter of 0 repeats the last slide
// with its direction.
void VolumeSlide(TrackerChannel* channel) {
  const uint8_t speed = Remembered(channel->param, &channel->volume_slide_speed);
  if ((speed & 0xF0) == 0) {
    SetVolume(channel, channel->real_volume - speed);
  } else {
    SetVolume(channel, channel->real_volume + (speed >> 4));
  }
}

// Direction 0 means there is no target, above 1 the period falls to want_period, and 1 means it
// rises. Arrival stores 1 from either side, so a finished slide keeps taking the rising branch and
// is put straight back: at a target of 400 with speed 16 it goes to 416, then to 400 again.
void TonePortamento(const Module* module, TrackerChannel* channel) {
  if (channel->porta_direction == 0) return;
  if (channel->porta_direction > 1) {
    channel->real_period -= channel->porta_speed;
    if (channel->real_period <= channel->want_period) {
      channel->porta_direction = 1;
      channel->real_period = channel->want_period;
    }
  } else {
    channel->real_period += channel->porta_speed;
    if (channel->real_period >= channel->want_period) {
      channel->porta_direction = 1;
      channel->real_period = channel->want_period;
    }
  }
  // Glissando rounds only the period that is heard. real_period keeps the exact position; if the
  // rounded value were stored there, slow slides could never leave a semitone.
  channel->out_period = channel->glissando != 0
                            ? SnapToSemitone(LinearPeriods(module), channel->real_period, channel->finetune, 0)
                            : channel->real_period;
}

// One step of a waveform at a position (256 a cycle): 0..255.
int32_t WaveStep(uint8_t waveform, uint8_t position, uint8_t ramp_position) {
  // Both halves of the cycle give the same index, and callers take the sign from position >= 128.
  // Positions 64 and 192 both give index 16, the sine's peak of 255.
  const int32_t index = (position >> 2) & 0x1F;
  switch (waveform & 3) {
    case 0:
      return VIBRATO_SINE[index];
    // The xor turns the second half around, from 255 down to 7. As VibratoStep subtracts that
    // half, its ramp runs 0 to 248, drops to -255 and climbs back to -7.
    case 1:
      // The tremolo's ramp turns with the vibrato's position: the tracker's own.
      return ramp_position >= 128 ? (index * 8) ^ 0xFF : index * 8;
    default:
      return 255;
  }
}

// The offset is taken from real_period each time, so it never accumulates. At full sine height,
// depth 15 gives 255 * 15 >> 5 = 119 period units. The position moves on after use and wraps at
// 256 into the next cycle.
void VibratoStep(TrackerChannel* channel) {
  const int32_t depth =
      (WaveStep(channel->wave_control, channel->vibrato_position, channel->vibrato_position) * channel->vibrato_depth) >> 5;
  channel->out_period = channel->vibrato_position >= 128 ? channel->real_period - depth : channel->real_period + depth;
  channel->vibrato_position = static_cast<uint8_t>(channel->vibrato_position + channel->vibrato_speed);
}

void Vibrato(TrackerChannel* channel) {
  if ((channel->param & 0x0F) != 0) channel->vibrato_depth = channel->param & 0x0F;
  // Each digit has its own memory, so 0x80 changes the speed and keeps the depth. The shift stores
  // four times the digit: 8 becomes 32, a full cycle in 8 ticks.
  if ((channel->param & 0xF0) != 0) channel->vibrato_speed = (channel->param & 0xF0) >> 2;
  VibratoStep(channel);
}

void Tremolo(TrackerChannel* channel) {
  if ((channel->param & 0x0F) != 0) channel->tremolo_depth = channel->param & 0x0F;
  if ((channel->param & 0xF0) != 0) channel->tremolo_speed = (channel->param & 0xF0) >> 2;
  // The tremolo's waveform sits in the upper half of wave_control, where E7x puts it. Full depth
  // gives 255 * 15 >> 6 = 59 volume steps, and the clamp flattens the rising half when the volume
  // is already near 64.
  const int32_t depth = (WaveStep(static_cast<uint8_t>(channel->wave_control >> 4), channel->tremolo_position,
                                  channel->vibrato_position) *
                         channel->tremolo_depth) >> 6;
  if (channel->tremolo_position >= 128) {
    channel->out_volume = Clamp(channel->real_volume - depth, 0, MAX_VOLUME);
  } else {
    channel->out_volume = Clamp(channel->real_volume + depth, 0, MAX_VOLUME);
  }
  channel->tremolo_position = static_cast<uint8_t>(channel->tremolo_position + channel->tremolo_speed);
}

void Arpeggio(const Module* module, TrackerChannel* channel) {
  // The row timer counts down from the speed; above 16 ticks the tracker's
  // table runs out and gives 0 at 16 and 2 beyond.
  const int32_t timer = module->speed - TickOfRow(module);
  // With speed 6, ticks 1 to 5 give timers 5, 4, 3, 2, 1 and so steps 2, 1, 0, 2, 1: the first
  // offset heard is the parameter's lower digit, not its upper one.
  int32_t step = 0;
  if (timer < 16) {
    step = timer % 3;
  } else if (timer > 16) {
    step = 2;
  }
  if (step == 0) {
    channel->out_period = channel->real_period;
    return;
  }
  const int32_t semitones = step == 1 ? channel->param >> 4 : channel->param & 0x0F;
  channel->out_period = SnapToSemitone(LinearPeriods(module), channel->real_period, channel->finetune, semitones);
}

// Counts its own calls across rows and fires when the count reaches retrig_speed: with 3, two
// calls only count and the third restarts the note. A speed of 0 fires on every call.
void MultiRetrig(const Module* module, TrackerChannel* channel) {
  const uint8_t count = static_cast<uint8_t>(channel->retrig_count + 1);
  if (count < channel->retrig_speed) {
    channel->retrig_count = count;
    return;
  }
  channel->retrig_count = 0;
  int32_t volume = channel->real_volume;
  switch (channel->retrig_volume) {
    case 0x1: volume -= 1; break;
    case 0x2: volume -= 2; break;
    case 0x3: volume -= 4; break;
    case 0x4: volume -= 8; break;
    case 0x5: volume -= 16; break;
    // Roughly two thirds in whole-number shifts: 64 becomes 32 + 8 + 4 = 44.
    case 0x6: volume = (volume >> 1) + (volume >> 3) + (volume >> 4); break;
    case 0x7: volume >>= 1; break;
    case 0x9: volume += 1; break;
    case 0xA: volume += 2; break;
    case 0xB: volume += 4; break;
    case 0xC: volume += 8; break;
    case 0xD: volume += 16; break;
    case 0xE: volume = (volume >> 1) + volume; break;
    case 0xF: volume += volume; break;
    default: break;
  }
  SetVolume(channel, volume);
  // A volume set in the column replaces the change just made, so such a row restarts at the same
  // volume each time.
  if (channel->volume_column >= 0x10 && channel->volume_column <= 0x50) {
    SetVolume(channel, channel->volume_column - 0x10);
  } else if (channel->volume_column >= 0xC0 && channel->volume_column <= 0xCF) {
    channel->out_panning = (channel->volume_column & 0x0F) << 4;
  }
  StartNote(module, channel, 0, 0, 0);
}

// Bit 7 of tremor_position tells whether the sound is on, and the lower bits count the ticks left.
// The count passes through 0 before the phase flips, so each phase lasts one tick more than its
// digit: 0x21 gives 3 ticks on and 2 off. Silence touches only out_volume, so the volume returns
// by itself.
void Tremor(TrackerChannel* channel) {
  const uint8_t param = Remembered(channel->param, &channel->tremor_param);
  uint8_t on = channel->tremor_position & 0x80;
  int32_t count = (channel->tremor_position & 0x7F) - 1;
  if (count < 0) {
    if (on != 0) {
      on = 0;
      count = param & 0x0F;
    } else {
      on = 0x80;
      count = param >> 4;
    }
  }
  channel->tremor_position = static_cast<uint8_t>(on | (count & 0x7F));
  channel->out_volume = on != 0 ? channel->real_volume : 0;
}

// Lxx: the envelope's counter to `tick` and its value to what it has there.
void SetEnvelopeTick(EnvelopeRun* run, const EnvelopePoint* points, int32_t count, int32_t tick) {
  if (count > MAX_ENVELOPE_POINTS) count = MAX_ENVELOPE_POINTS;
  // StepEnvelope raises the counter before it compares, hence one less here. For tick 0 this wraps
  // to 65535 and the next step brings it to 0.
  run->tick = static_cast<uint16_t>(tick - 1);
  for (int32_t point = 1; point < count; ++point) {
    if (tick < points[point].x) {
      const EnvelopePoint& from = points[point - 1];
      if (tick == from.x) {
        run->point = point - 1;  // the next tick lands on the point itself
        return;
      }
      // Points that do not advance in x would make the division below divide by zero; the search
      // stops and the last point's value is held.
      if (points[point].x <= from.x) break;
      // The value is set one step short because StepEnvelope adds the slope first. Between (10,
      // 32) and (20, 64) the slope is 819; for tick 15 this stores 11468, and the next step gives
      // 12287, just under 48 * 256.
      run->slope = ((points[point].y - from.y) * 256) / (points[point].x - from.x);
      run->value = run->slope * (tick - from.x - 1) + from.y * 256;
      run->point = point;
      return;
    }
  }
  const int32_t last = count > 0 ? count - 1 : 0;
  run->slope = 0;
  run->value = points[last].y * 256;
  run->point = last;
}

void SetEnvelopePositions(TrackerChannel* channel) {
  const Instrument* instrument = channel->instrument;
  if ((instrument->volume_envelope_flags & ENVELOPE_ON) != 0) {
    SetEnvelopeTick(&channel->volume_envelope, instrument->volume_points, instrument->volume_point_count,
                    channel->param);
  }
  // The tracker moves the panning envelope only when the volume envelope
  // has a sustain point, whether or not the panning envelope is on.
  if ((instrument->volume_envelope_flags & ENVELOPE_SUSTAIN) != 0) {
    SetEnvelopeTick(&channel->panning_envelope, instrument->panning_points, instrument->panning_point_count,
                    channel->param);
  }
}

void SetSpeedOrTempo(Module* module, uint8_t param) {
  // F00 does nothing: the reference plays on as if it were not there.
  if (param == 0) return;
  // 0x1F is still a speed of 31 ticks and 0x20 is a tempo of 32. TrackerTick compares the tick
  // with the speed after the tracks have run, so a new speed already applies to the row that sets
  // it.
  if (param >= 32) {
    SetTempo(module, param);
  } else {
    module->speed = param;
  }
}

void ExtendedFirstTick(Module* module, TrackerChannel* channel) {
  TrackerSong& song = tracker_state.song;
  const uint8_t x = channel->param & 0x0F;
  switch (channel->param >> 4) {
    case 0x1:
      SlidePeriod(channel, -4 * Remembered(x, &channel->fine_up_speed));
      break;
    case 0x2:
      SlidePeriod(channel, 4 * Remembered(x, &channel->fine_down_speed));
      break;
    case 0x3:
      channel->glissando = x;
      break;
    case 0x4:
      channel->wave_control = static_cast<uint8_t>((channel->wave_control & 0xF0) | x);
      break;
    case 0x6:
      // E62 plays the section three times: the first arrival stores 2 and goes back, the second
      // lowers it to 1 and goes back, the third reaches 0 and goes on. Row and count belong to the
      // track, but break_row is shared, so a later track in the row overrides it. RecordRow also
      // relies on loop_count being nonzero while rows repeat.
      if (x == 0) {
        channel->loop_row = static_cast<uint8_t>(module->row);
      } else if (channel->loop_count == 0) {
        channel->loop_count = x;
        song.break_row = channel->loop_row;
        song.break_flag = true;
      } else if (--channel->loop_count > 0) {
        song.break_row = channel->loop_row;
        song.break_flag = true;
      }
      break;
    case 0x7:
      channel->wave_control = static_cast<uint8_t>((channel->wave_control & 0x0F) | (x << 4));
      break;
    case 0xA:
      SetVolume(channel, channel->real_volume + Remembered(x, &channel->fine_volume_up_speed));
      break;
    case 0xB:
      SetVolume(channel, channel->real_volume - Remembered(x, &channel->fine_volume_down_speed));
      break;
    case 0xC:
      if (x == 0) SetVolume(channel, 0);
      break;
    case 0xE:
      // The extra 1 pays for LeaveRow's countdown at the end of this same row: EE2 stores 3, which
      // falls to 2, 1 and 0 over three row ends, so the row sounds once and repeats twice.
      if (song.pattern_delay_left == 0) song.pattern_delay = x + 1;
      break;
    default:
      break;
  }
}

void ExtendedLaterTick(Module* module, TrackerChannel* channel) {
  const int32_t x = channel->param & 0x0F;
  const int32_t tick = TickOfRow(module);
  switch (channel->param >> 4) {
    // A digit of 0 is ruled out before the modulo. E93 at speed 7 fires on ticks 3 and 6, and also
    // on tick 0 of a row repeated by a pattern delay.
    case 0x9:
      // The envelopes start again, but a released key stays released and
      // its fade-out goes on, as the reference plays it.
      if (x != 0 && tick % x == 0) {
        StartNote(module, channel, 0, 0, 0);
        RestartEnvelopes(channel);
      }
      break;
    case 0xC:
      if (tick == x) SetVolume(channel, 0);
      break;
    case 0xD:
      // A delay at or beyond the speed is never reached, so the note does not start here. The
      // volume column comes after ResetVolumes because it must override the instrument's volume.
      if (tick == x) {
        StartNote(module, channel, channel->cell_note, 0, 0);
        if (channel->cell_instrument != 0) ResetVolumes(channel);
        RetriggerEnvelopes(channel);
        const uint8_t v = channel->volume_column;
        if (v >= 0x10 && v <= 0x50) {
          SetVolume(channel, v - 0x10);
        } else if (v >= 0xC0 && v <= 0xCF && channel->cell_note != CELL_KEY_OFF) {
          channel->out_panning = (v & 0x0F) << 4;
        }
      }
      break;
    default:
      break;
  }
}

// Leaves in retrig_gate the value that decides whether multi-retrig acts on tick 0. An empty
// column or 0x10 leaves 0 and lets it run; 0x30 leaves 32 and holds it back. Commands not handled
// here keep the nonzero column byte.
void VolumeColumnFirstTick(TrackerChannel* channel, uint8_t* retrig_gate) {
  const uint8_t v = channel->volume_column;
  const uint8_t x = v & 0x0F;
  if (v >= 0x10 && v <= 0x50) {
    SetVolume(channel, v - 0x10);
    *retrig_gate = static_cast<uint8_t>(v - 0x10);
    return;
  }
  switch (v >> 4) {
    case 0x8:
      SetVolume(channel, channel->real_volume - x);
      *retrig_gate = x;
      break;
    case 0x9:
      SetVolume(channel, channel->real_volume + x);
      *retrig_gate = x;
      break;
    case 0xA:
      channel->vibrato_speed = static_cast<uint8_t>(x << 2);
      *retrig_gate = static_cast<uint8_t>(x << 2);
      break;
    case 0xC:
      channel->out_panning = x << 4;
      *retrig_gate = static_cast<uint8_t>(v << 4);
      break;
    default:
      break;
  }
}

void VolumeColumnLaterTick(const Module* module, TrackerChannel* channel) {
  const uint8_t v = channel->volume_column;
  const int32_t x = v & 0x0F;
  switch (v >> 4) {
    case 0x6:
      SetVolume(channel, channel->real_volume - x);
      break;
    case 0x7:
      SetVolume(channel, channel->real_volume + x);
      break;
    case 0xB:
      if (x != 0) channel->vibrato_depth = static_cast<uint8_t>(x);
      VibratoStep(channel);
      break;
    case 0xD:
      // D0 sets the panning to 0: the tracker's 8-bit slide underflows.
      channel->out_panning = x == 0 || channel->out_panning < x ? 0 : channel->out_panning - x;
      break;
    case 0xE:
      channel->out_panning = Clamp(channel->out_panning + x, 0, 255);
      break;
    case 0xF:
      TonePortamento(module, channel);
      break;
    default:
      break;
  }
}

}  // namespace

void FirstTickEffects(Module* module, TrackerChannel* channel) {
  // Multi-retrig on tick 0 looks at what the volume column left in this
  // value, not at the column itself: the tracker's own.
  uint8_t retrig_gate = channel->volume_column;
  VolumeColumnFirstTick(channel, &retrig_gate);

  const uint8_t param = channel->param;
  TrackerSong& song = tracker_state.song;
  switch (channel->effect) {
    case FX_VOLUME:
      SetVolume(channel, param);
      break;
    case FX_PANNING:
      channel->out_panning = param;
      break;
    case FX_MULTI_RETRIG: {
      // Speed and volume change are remembered separately, and both are stored even when the gate
      // stops the retrigger on this tick.
      uint8_t speed = param & 0x0F;
      if (speed == 0) speed = channel->retrig_speed;
      channel->retrig_speed = speed;
      uint8_t volume = param >> 4;
      if (volume == 0) volume = channel->retrig_volume;
      channel->retrig_volume = volume;
      if (retrig_gate == 0) MultiRetrig(module, channel);
      break;
    }
    case FX_EXTRA_FINE:
      // The step is not multiplied by 4, so it is a quarter of what E1x and E2x move for the same
      // digit.
      if ((param & 0xF0) == 0x10) {
        SlidePeriod(channel, -Remembered(param & 0x0F, &channel->extra_fine_up_speed));
      } else if ((param & 0xF0) == 0x20) {
        SlidePeriod(channel, Remembered(param & 0x0F, &channel->extra_fine_down_speed));
      }
      break;
    case FX_GLOBAL_VOLUME:
      module->global_volume = param > MAX_GLOBAL_VOLUME ? MAX_GLOBAL_VOLUME : param;
      break;
    case FX_ENVELOPE_POSITION:
      SetEnvelopePositions(channel);
      break;
    case FX_SPEED:
      SetSpeedOrTempo(module, param);
      break;
    case FX_POSITION_JUMP:
      // Tracks run in order, so a pattern break on a later track can still choose the row of the
      // new order, while one on an earlier track is overwritten by the 0 here.
      song.jump_order = param;
      song.break_row = 0;
      song.jump_flag = true;
      break;
    case FX_PATTERN_BREAK: {
      // The two hex digits are read as decimal: 0x25 means row 25. 0x64 gives 64, past the limit,
      // and becomes row 0. With no jump_order set, LeaveRow goes to the next order.
      const int32_t row = (param >> 4) * 10 + (param & 0x0F);
      song.break_row = row <= 63 ? row : 0;
      song.jump_flag = true;
      break;
    }
    case FX_EXTENDED:
      ExtendedFirstTick(module, channel);
      break;
    default:
      break;
  }
}

// Column and effect both run, so tone portamento or vibrato in both moves twice per tick.
void LaterTickEffects(Module* module, TrackerChannel* channel) {
  VolumeColumnLaterTick(module, channel);
  const uint8_t param = channel->param;
  switch (channel->effect) {
    case FX_ARPEGGIO:
      if (param != 0) Arpeggio(module, channel);
      break;
    case FX_PORTA_UP:
      SlidePeriod(channel, -4 * Remembered(param, &channel->porta_up_speed));
      break;
    case FX_PORTA_DOWN:
      SlidePeriod(channel, 4 * Remembered(param, &channel->porta_down_speed));
      break;
    case FX_TONE_PORTA:
      TonePortamento(module, channel);
      break;
    case FX_VIBRATO:
      Vibrato(channel);
      break;
    case FX_TONE_PORTA_SLIDE:
      // The parameter belongs to the volume slide alone, so the portamento goes on with its stored
      // speed. The vibrato variant likewise calls VibratoStep, as Vibrato would read the parameter
      // as speed and depth.
      TonePortamento(module, channel);
      VolumeSlide(channel);
      break;
    case FX_VIBRATO_SLIDE:
      VibratoStep(channel);
      VolumeSlide(channel);
      break;
    case FX_TREMOLO:
      Tremolo(channel);
      break;
    case FX_VOLUME_SLIDE:
      VolumeSlide(channel);
      break;
    case FX_EXTENDED:
      ExtendedLaterTick(module, channel);
      break;
    case FX_GLOBAL_SLIDE: {
      const uint8_t speed = Remembered(param, &channel->global_slide_speed);
      const int32_t change = (speed & 0xF0) == 0 ? -(speed & 0x0F) : (speed >> 4);
      // The global volume is one value for the song, so every track carrying this command moves it
      // once per tick.
      module->global_volume = Clamp(module->global_volume + change, 0, MAX_GLOBAL_VOLUME);
      break;
    }
    case FX_KEY_OFF:
      if (TickOfRow(module) == param) KeyOff(channel);
      break;
    case FX_PANNING_SLIDE: {
      const uint8_t speed = Remembered(param, &channel->panning_slide_speed);
      const int32_t change = (speed & 0xF0) == 0 ? -(speed & 0x0F) : (speed >> 4);
      channel->out_panning = Clamp(channel->out_panning + change, 0, 255);
      break;
    }
    case FX_MULTI_RETRIG:
      MultiRetrig(module, channel);
      break;
    case FX_TREMOR:
      Tremor(channel);
      break;
    default:
      break;
  }
}
