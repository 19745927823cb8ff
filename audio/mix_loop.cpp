// The one mixing routine shared by the output ring and every offline
// renderer, with the tempo and the playback reset it relies on. Runs on the
// thread that owns the playback state (the player thread, or the caller of a
// start or an offline render); depends on the mixer and the song records.
#include "audio/mix_loop.h"

#include <string.h>

#include "audio/mixer.h"
#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"

void SetTempo(Module* module, int32_t bpm) {
  if (module == nullptr) return;
  module->bpm = bpm;
  if (bpm <= 0) {
    // No tempo, no tick length; the mixing loop then ticks once per call.
    module->samples_per_tick = 0;
    return;
  }
  // Only f is rounded to a float; the rest is worked out in double from it,
  // not rounded to single precision again (49 BPM gives 2249 frames, not 2250).
  float f = static_cast<float>(bpm * 2.0 / 5.0);
  double frames = output_rate * (1000.0 / static_cast<double>(f)) / 1000.0;
  module->samples_per_tick = static_cast<int32_t>(frames);
}

void ResetPlayback(Module* module) {
  if (module == nullptr) return;
  ComputeOutputDerivedValues();

  memset(voices, 0, sizeof(voices));
  for (int i = 0; i < VOICE_COUNT; ++i) {
    voices[i].index = i;
    voices[i].step_int = 1;
  }

  module->global_volume = module->initial_global_volume;
  module->speed = module->default_speed;
  module->row = 0;
  module->order = 0;
  module->next_order = -1;
  module->next_row = -1;
  module->tick_samples_left = 0;
  module->tick = 0;
  module->extra_ticks = 0;
  module->elapsed_ms = 0;
  SetTempo(module, module->default_bpm);

  int32_t channel_count = module->channel_count;
  if (channel_count > MAX_CHANNELS) channel_count = MAX_CHANNELS;
  for (int32_t i = 0; i < channel_count; ++i) {
    memset(&channels[i], 0, sizeof(Channel));
    channels[i].voice = &voices[i];
  }
  SetVoiceGainUnits(255.0);
  if (module->reset_handler != nullptr) module->reset_handler(module);
}

int32_t MoveToStartOrder(Module* module, int32_t order) {
  if (module == nullptr) return 0;
  const int32_t played = module->song_length < ORDER_TABLE_SIZE ? module->song_length : ORDER_TABLE_SIZE;
  if (order < 0 || order >= played) order = 0;
  module->order = order;
  module->row = 0;
  // No jump pending: the first tick plays where order and row stand (a jump
  // to the order it stands on would read as the song wrapping).
  module->next_order = -1;
  module->next_row = -1;
  return order;
}

void MixModuleFrames(Module* module, float* span, int32_t frames) {
  if (module == nullptr || span == nullptr || frames <= 0) return;
  int32_t mixed = 0;
  int32_t left = module->tick_samples_left;
  float* cursor = span;
  while (mixed < frames) {
    if (left <= 0) {
      if (module->tick_handler != nullptr) module->tick_handler(module);
      left = module->samples_per_tick;
      // A song without a tick length would never move on: mix the rest of
      // this call as one span and tick again at the next call.
      if (left <= 0) left = frames - mixed;
    }
    int32_t n = left < frames - mixed ? left : frames - mixed;
    MixVoices(cursor, n);
    mixed += n;
    cursor += 2 * n;
    left -= n;
    // Whole milliseconds per span, so the time falls slowly behind the clock.
    module->elapsed_ms += static_cast<int32_t>(static_cast<double>(n) * static_cast<double>(seconds_per_frame) * 1000.0);
  }
  module->tick_samples_left = left;
}
