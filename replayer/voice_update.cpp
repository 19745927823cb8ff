// Channel-to-voice update: applies a Channel's update flags to its Voice
// (note-on with the bank swap, volume, panning, frequency and step, restart).
// Called by the tick engine on the mixing loop's thread, between mixed spans;
// reads output_rate of the output settings, writes `voices`.
#include "replayer/voice_update.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>

#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"

namespace {

// 255 / 2^35 as a float (exactly representable): maps the product of
// envelope, volume, fade-out and global volume at their maxima to 127.
constexpr float VOLUME_SCALE = 7.4214768e-9f;
constexpr float LINEAR_MIDDLE_PERIOD = 4608.0f;  // plays at LINEAR_MIDDLE_FREQUENCY
constexpr float PERIODS_PER_OCTAVE = 768.0f;
constexpr int32_t LINEAR_MIDDLE_FREQUENCY = 8363;
constexpr int32_t AMIGA_PERIOD_CONSTANT = 14317056;

// Rounds to single precision even where the compiler would keep the product
// in a wider register (x87 in the 32-bit build).
float RoundToFloat(float value) {
  volatile float stored = value;
  return stored;
}

int32_t ClampPanning(int32_t pan) {
  if (pan < 0) return 0;
  if (pan > 255) return 255;
  return pan;
}

// A note-on on a sounding voice moves the channel to the partner voice in the
// other bank; the old voice keeps its sample, position and current gains with
// zero targets, so the mixer ramps it down while the new note ramps up.
Voice* SwapToPartner(Channel* channel, Voice* voice) {
  ptrdiff_t index = voice - voices;
  if (index < 0 || index >= VOICE_COUNT) return voice;
  ptrdiff_t partner_index = index < VOICE_BANK_OFFSET ? index + VOICE_BANK_OFFSET : index - VOICE_BANK_OFFSET;
  Voice* partner = &voices[partner_index];
  *partner = *voice;
  partner->index = static_cast<int32_t>(partner_index);
  voice->volume = 0;
  voice->volume_mirror = 0;
  voice->volume_left = 0;
  voice->volume_right = 0;
  channel->voice = partner;
  return partner;
}

void StartNote(Channel* channel, Sample* sample) {
  Voice* voice = channel->voice;
  if (voice->sample != nullptr) voice = SwapToPartner(channel, voice);
  voice->sample = sample;
  uint32_t loop_end = static_cast<uint32_t>(sample->loop_start) + static_cast<uint32_t>(sample->loop_length);
  if (voice->start_offset >= loop_end) voice->start_offset = 0;
  voice->pos_int = voice->start_offset;
  voice->pos_frac = 0;
  voice->direction = DIRECTION_FORWARD;
  voice->start_offset = 0;
  voice->current_left = 0;
  voice->current_right = 0;
  voice->ramp_remaining = 0;
}

void UpdateVolume(const Channel* channel, const Module* module) {
  // Single precision after every product, in this order, then the scale in
  // double precision.
  float product = RoundToFloat(static_cast<float>(channel->envelope_volume));
  product = RoundToFloat(static_cast<float>(channel->volume) * product);
  product = RoundToFloat(static_cast<float>(channel->fadeout_volume) * product);
  product = RoundToFloat(static_cast<float>(module->global_volume) * product);
  int32_t volume = static_cast<int32_t>(static_cast<double>(product) * static_cast<double>(VOLUME_SCALE));
  Voice* voice = channel->voice;
  if (voice == nullptr) return;
  voice->volume = volume;
  voice->volume_mirror = volume;
  voice->volume_left = volume * voice->panning / 255;
  voice->volume_right = volume * (255 - voice->panning) / 255;
}

void UpdatePanning(const Channel* channel) {
  int32_t distance_from_edge = 128 - abs(channel->panning - 128);
  int32_t pan = channel->panning + (channel->panning_envelope_value - 32) * (distance_from_edge / 32);
  pan = ClampPanning(pan);
  Voice* voice = channel->voice;
  if (voice == nullptr) return;
  voice->panning = pan;
  voice->panning_mirror = pan;
  voice->volume_left = voice->volume * pan / 255;
  voice->volume_right = (255 - pan) * voice->volume / 255;
}

int32_t TruncateToInt32(double value) {
  // Out-of-range periods must not turn into an undefined conversion.
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

void UpdateFrequency(const Channel* channel, const Module* module) {
  int32_t frequency = 0;
  if ((module->module_flags & LINEAR_FREQUENCIES) != 0) {
    double exponent = (static_cast<double>(LINEAR_MIDDLE_PERIOD) - channel->period + channel->period_delta) /
                      static_cast<double>(PERIODS_PER_OCTAVE);
    frequency = TruncateToInt32(LINEAR_MIDDLE_FREQUENCY * pow(2.0, exponent));
  } else {
    // The zero-period check before this leaves a non-zero divisor.
    int64_t period = static_cast<int64_t>(channel->period) + channel->period_delta;
    frequency = static_cast<int32_t>(AMIGA_PERIOD_CONSTANT / period);
  }
  Voice* voice = channel->voice;
  voice->frequency = frequency;
  if (frequency < FREQUENCY_FLOOR) frequency = FREQUENCY_FLOOR;
  uint32_t rate = static_cast<uint32_t>(output_rate);
  uint32_t hz = static_cast<uint32_t>(frequency);
  voice->step_int = hz / rate;
  voice->step_frac = static_cast<uint32_t>((static_cast<uint64_t>(hz % rate) << 32) / rate);
}

}  // namespace

void UpdateVoice(Channel* channel, Sample* sample, Module* module) {
  if (static_cast<int64_t>(channel->period) + channel->period_delta == 0) {
    channel->update_flags &= static_cast<uint8_t>(~UPDATE_FREQUENCY);
  }
  // Every channel gets a Voice at playback start; without one only the
  // Channel's own state moves.
  bool has_voice = channel->voice != nullptr;
  if ((channel->update_flags & UPDATE_TRIGGER) != 0 && has_voice) StartNote(channel, sample);
  if ((channel->update_flags & UPDATE_VOLUME) != 0) UpdateVolume(channel, module);
  if ((channel->update_flags & UPDATE_PANNING) != 0) UpdatePanning(channel);
  if ((channel->update_flags & UPDATE_FREQUENCY) != 0 && has_voice) UpdateFrequency(channel, module);
  if ((channel->update_flags & UPDATE_RESTART) != 0 && has_voice) {
    channel->voice->pos_frac = 0;
    channel->voice->pos_int = 0;
    channel->voice->start_offset = 0;
  }
}
