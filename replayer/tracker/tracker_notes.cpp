// Notes, instruments and key-off on one track, and the reading of a row's
// cell: which of note, instrument, portamento and key-off act, in the order
// the tracker takes them. Mixing loop's thread; tracker state and the song.
#include "replayer/tracker/tracker_channel.h"

#include "replayer/module.h"
#include "replayer/tracker/tracker_pitch.h"
#include "replayer/tracker/tracker_state.h"

namespace {

constexpr int32_t FADE_FULL = 65536;

const Instrument* InstrumentByNumber(const Module* module, uint8_t number) {
  if (number == 0 || module->instruments == nullptr || number > module->instrument_count) return &empty_instrument;
  return &module->instruments[number - 1];
}

// The keymap's sample for a 1-based note; a slot past the instrument's
// samples (or none) is the silent sample.
const Sample* SampleForNote(const Instrument* instrument, uint8_t note) {
  const uint8_t slot = instrument->sample_map[note - 1];
  if (slot >= MAX_INSTRUMENT_SAMPLES || slot >= instrument->sample_count) return &silent_sample;
  const Sample* sample = instrument->samples[slot];
  return sample != nullptr ? sample : &silent_sample;
}

// A tone portamento row: the note sets the target only, an instrument
// number restarts the playing instrument's volumes and envelopes.
void SetUpTonePortamento(const Module* module, TrackerChannel* channel, const PatternCell& cell, bool instrument) {
  if (cell.note == CELL_KEY_OFF) {
    KeyOff(channel);
  } else if (cell.note != 0) {
    const int32_t index = NoteTableIndex(cell.note - 1 + channel->relative_note, channel->finetune);
    if (index >= 0) {
      channel->want_period = NotePeriod(LinearPeriods(module), index);
      if (channel->want_period == channel->real_period) {
        channel->porta_direction = 0;
      } else if (channel->want_period > channel->real_period) {
        channel->porta_direction = 1;
      } else {
        channel->porta_direction = 2;
      }
    }
  }
  if (instrument) {
    ResetVolumes(channel);
    if (cell.note != CELL_KEY_OFF) RetriggerEnvelopes(channel);
  }
}

}  // namespace

bool LinearPeriods(const Module* module) { return (module->module_flags & LINEAR_FREQUENCIES) != 0; }

void StartNote(const Module* module, TrackerChannel* channel, uint8_t note, uint8_t effect, uint8_t param) {
  if (note == CELL_KEY_OFF) {
    KeyOff(channel);
    return;
  }
  if (note == 0) note = channel->note;  // a retrigger of the last note
  if (note == 0) return;
  if (note > 96) note = 96;
  channel->note = note;
  channel->instrument = InstrumentByNumber(module, channel->instrument_number);
  channel->sample = SampleForNote(channel->instrument, note);
  channel->relative_note = channel->sample->relative_note;
  // Out of the table (below B-(-1) or above A#9): nothing more happens.
  const int32_t real_note = note + channel->relative_note;  // 1-based
  if (real_note < 0 || real_note >= 120) return;
  channel->old_volume = channel->sample->volume;
  channel->old_panning = static_cast<int32_t>(channel->sample->panning & 0xFF);
  if (effect == FX_EXTENDED && (param & 0xF0) == 0x50) {
    channel->finetune = static_cast<int8_t>((param & 0x0F) * 16 - 128);
  } else {
    channel->finetune = channel->sample->finetune;
  }
  if (real_note != 0) {
    const int32_t index = NoteTableIndex(real_note - 1, channel->finetune);
    if (index >= 0) {
      channel->real_period = NotePeriod(LinearPeriods(module), index);
      channel->out_period = channel->real_period;
    }
  }
  channel->new_note = true;
  if (effect == FX_SAMPLE_OFFSET) {
    if (param != 0) channel->sample_offset = param;
    channel->start_position = static_cast<uint32_t>(channel->sample_offset) << 8;
  } else {
    channel->start_position = 0;
  }
}

void KeyOff(TrackerChannel* channel) {
  channel->sustain_active = false;
  const Instrument* instrument = channel->instrument;
  // The tracker moves the panning envelope's counter back only when that
  // envelope is off, so a panning envelope held at its sustain point when
  // the key goes up stays there.
  if ((instrument->panning_envelope_flags & ENVELOPE_ON) == 0) {
    const EnvelopePoint& point = instrument->panning_points[channel->panning_envelope.point % MAX_ENVELOPE_POINTS];
    if (channel->panning_envelope.tick >= point.x) channel->panning_envelope.tick = static_cast<uint16_t>(point.x - 1);
  }
  if ((instrument->volume_envelope_flags & ENVELOPE_ON) != 0) {
    const EnvelopePoint& point = instrument->volume_points[channel->volume_envelope.point % MAX_ENVELOPE_POINTS];
    if (channel->volume_envelope.tick >= point.x) channel->volume_envelope.tick = static_cast<uint16_t>(point.x - 1);
  } else {
    channel->real_volume = 0;
    channel->out_volume = 0;
  }
}

void ResetVolumes(TrackerChannel* channel) {
  channel->real_volume = channel->old_volume;
  channel->out_volume = channel->old_volume;
  channel->out_panning = channel->old_panning;
}

void RestartEnvelopes(TrackerChannel* channel) {
  const Instrument* instrument = channel->instrument;
  if ((instrument->volume_envelope_flags & ENVELOPE_ON) != 0) {
    channel->volume_envelope.tick = 0xFFFF;
    channel->volume_envelope.point = 0;
  }
  if ((instrument->panning_envelope_flags & ENVELOPE_ON) != 0) {
    channel->panning_envelope.tick = 0xFFFF;
    channel->panning_envelope.point = 0;
  }
}

void RetriggerEnvelopes(TrackerChannel* channel) {
  if ((channel->wave_control & 0x04) == 0) channel->vibrato_position = 0;
  if ((channel->wave_control & 0x40) == 0) channel->tremolo_position = 0;
  channel->retrig_count = 0;
  channel->tremor_position = 0;
  channel->sustain_active = true;
  RestartEnvelopes(channel);
  const Instrument* instrument = channel->instrument;
  channel->fade_speed = instrument->fadeout;
  channel->fade_level = FADE_FULL;
  if (instrument->auto_vibrato_depth > 0) {
    channel->auto_vibrato_position = 0;
    if (instrument->auto_vibrato_sweep > 0) {
      channel->auto_vibrato_amplitude = 0;
      channel->auto_vibrato_sweep = (instrument->auto_vibrato_depth << 8) / instrument->auto_vibrato_sweep;
    } else {
      channel->auto_vibrato_amplitude = instrument->auto_vibrato_depth << 8;
      channel->auto_vibrato_sweep = 0;
    }
  }
}

void ReadCell(Module* module, TrackerChannel* channel, const PatternCell& cell) {
  channel->volume_column = cell.volume_command;
  // An arpeggio or a vibrato of the row before leaves the pitch where the
  // slides have it.
  // The reference also brings the pitch back after a volume-column vibrato,
  // and the volume back after a tremolo.
  const bool vibrato = cell.effect == FX_VIBRATO || cell.effect == FX_VIBRATO_SLIDE || (cell.volume_command >> 4) == 0xB;
  if ((channel->effect == FX_ARPEGGIO && channel->param != 0) || (channel->vibrato_row && !vibrato)) {
    channel->out_period = channel->real_period;
  }
  if (channel->effect == FX_TREMOLO && cell.effect != FX_TREMOLO) channel->out_volume = channel->real_volume;
  channel->vibrato_row = vibrato;
  channel->effect = cell.effect;
  channel->param = cell.effect_param;
  channel->cell_note = cell.note;
  channel->cell_instrument = cell.instrument;

  const bool instrument = cell.instrument != 0;
  if (instrument) channel->instrument_number = cell.instrument;

  bool effects_first = true;
  if (cell.effect == FX_EXTENDED) {
    if (cell.effect_param >= 0xD1 && cell.effect_param <= 0xDF) return;  // the note waits for its tick
    if (cell.effect_param == 0x90) effects_first = false;
  }
  if (effects_first) {
    if ((cell.volume_command & 0xF0) == 0xF0) {
      if ((cell.volume_command & 0x0F) != 0) channel->porta_speed = (cell.volume_command & 0x0F) << 6;
      SetUpTonePortamento(module, channel, cell, instrument);
      FirstTickEffects(module, channel);
      return;
    }
    if (cell.effect == FX_TONE_PORTA || cell.effect == FX_TONE_PORTA_SLIDE) {
      if (cell.effect == FX_TONE_PORTA && cell.effect_param != 0) channel->porta_speed = cell.effect_param << 2;
      SetUpTonePortamento(module, channel, cell, instrument);
      FirstTickEffects(module, channel);
      return;
    }
    if (cell.effect == FX_KEY_OFF && cell.effect_param == 0) {
      // The reference resets the volume before the key-off: without a
      // volume envelope K00 beside an instrument number stays silent.
      if (instrument) ResetVolumes(channel);
      KeyOff(channel);
      FirstTickEffects(module, channel);
      return;
    }
    if (cell.note == 0) {
      if (instrument) {
        ResetVolumes(channel);
        RetriggerEnvelopes(channel);
      }
      FirstTickEffects(module, channel);
      return;
    }
  }
  StartNote(module, channel, cell.note, cell.effect, cell.effect_param);
  if (instrument) {
    ResetVolumes(channel);
    if (cell.note != CELL_KEY_OFF) RetriggerEnvelopes(channel);
  }
  FirstTickEffects(module, channel);
}
