// The tracker's voice output: turns a track's final volume, panning and
// period into its Voice's gains and step, and starts notes on the track's
// other voice so the old sound ramps out while the new one ramps in. Mixing
// loop's thread; writes `voices`, reads output_rate.
#include <math.h>
#include <stddef.h>
#include <string.h>

#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"
#include "replayer/tracker/tracker_channel.h"
#include "replayer/tracker/tracker_output.h"
#include "replayer/tracker/tracker_pitch.h"
#include "replayer/tracker/tracker_state.h"

namespace {

constexpr uint32_t MAX_STEP_FRAMES = 32;
constexpr float STOP_TAIL_LEVEL = 0.3f;

// The gain of a side at k/256 of the way towards it: square-root and
// linear pan laws.
struct PanLaw {
  float square_root[257];
  float linear[257];
};

PanLaw BuildPanLaw() {
  PanLaw law = {};
  for (int32_t k = 0; k <= 256; ++k) {
    law.square_root[k] = static_cast<float>(sqrt(k / 256.0));
    law.linear[k] = static_cast<float>(k / 256.0);
  }
  return law;
}

const PanLaw& Law() {
  static const PanLaw law = BuildPanLaw();
  return law;
}

Voice* PartnerOf(Voice* voice) {
  const ptrdiff_t index = voice - voices;
  return &voices[index < VOICE_BANK_OFFSET ? index + VOICE_BANK_OFFSET : index - VOICE_BANK_OFFSET];
}

void StartVoice(TrackerChannel* channel) {
  Voice* voice = channel->voice;
  if (voice->sample != nullptr) {
    // The old sound ramps down on this voice; the note starts on the other.
    voice->volume_left = 0;
    voice->volume_right = 0;
    voice->volume = 0;
    voice = PartnerOf(voice);
    channel->voice = voice;
  }
  const Sample* sample = channel->sample;
  const int32_t index = voice->index;
  memset(voice, 0, sizeof *voice);
  voice->index = index;
  voice->direction = DIRECTION_FORWARD;
  // A start at or past the end stops the track, looped or not.
  if (sample == nullptr || sample->data == nullptr || channel->start_position >= sample->length) return;
  voice->sample = const_cast<Sample*>(sample);
  voice->pos_int = channel->start_position;
}

}  // namespace

void UpdateTrackerVoice(const Module* module, TrackerChannel* channel) {
  if (channel->voice == nullptr) return;
  if (channel->new_note) {
    channel->new_note = false;
    channel->note_stopped = false;
    StartVoice(channel);
  }
  Voice* voice = channel->voice;
  // The other voice, once its ramp down has ended, is let go.
  Voice* partner = PartnerOf(voice);
  if (partner->sample != nullptr && partner->volume_left == 0 && partner->volume_right == 0 &&
      partner->current_left == 0 && partner->current_right == 0) {
    partner->sample = nullptr;
  }
  const float volume = channel->final_volume * (static_cast<float>(module->global_volume) / 64.0f) *
                       static_cast<float>(TRACKER_FULL_GAIN);
  const int32_t pan = channel->final_panning;
  voice->volume = static_cast<int32_t>(volume + 0.5f);
  voice->panning = pan;
  const float* side = tracker_state.song.square_root_panning ? Law().square_root : Law().linear;
  voice->volume_left = static_cast<int32_t>(volume * side[256 - pan] + 0.5f);
  voice->volume_right = static_cast<int32_t>(volume * side[pan] + 0.5f);

  const double frequency = PeriodFrequency(LinearPeriods(module), channel->final_period);
  voice->frequency = static_cast<int32_t>(frequency);
  const double step = frequency / output_rate * 4294967296.0;
  const uint64_t fixed = step >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(step);
  voice->step_int = static_cast<uint32_t>(fixed >> 32);
  voice->step_frac = static_cast<uint32_t>(fixed);
  // The reference stops a note whose pitch climbs to 32 sample frames per
  // output frame (an Amiga period near its floor) for good: it holds still
  // and fades out, and the voice is let go once silent.
  if (channel->note_stopped) {
    voice->step_int = 0;
    voice->step_frac = 0;
    voice->volume = 0;
    voice->volume_left = 0;
    voice->volume_right = 0;
    if (voice->current_left == 0 && voice->current_right == 0) voice->sample = nullptr;
  } else if (voice->step_int >= MAX_STEP_FRAMES) {
    // Its last value dies away: held still, at a fraction of its level for
    // this tick (about what the reference's exponential tail gives), gone
    // on the next.
    channel->note_stopped = true;
    voice->step_int = 0;
    voice->step_frac = 0;
    voice->volume_left = static_cast<int32_t>(voice->volume_left * STOP_TAIL_LEVEL);
    voice->volume_right = static_cast<int32_t>(voice->volume_right * STOP_TAIL_LEVEL);
  }
}

void StopTrackerVoices() {
  for (int32_t i = 0; i < VOICE_COUNT; ++i) {
    memset(&voices[i], 0, sizeof voices[i]);
    voices[i].index = i;
    voices[i].step_int = 1;
  }
}
