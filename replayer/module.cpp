// The song's static records and its release. FreeModule runs on the main
// thread and waits for the player thread's block in progress.
#include "replayer/module.h"

#include "audio/output_stream.h"
#include "shell/platform/platform.h"

Sample silent_sample = {};
Instrument empty_instrument = {};
Channel channels[MAX_CHANNELS] = {};

Envelope VolumeEnvelope(Instrument* instrument) {
  Envelope envelope = {};
  envelope.points = instrument->volume_points;
  envelope.point_count = instrument->volume_point_count;
  envelope.sustain_point = instrument->volume_sustain_point;
  envelope.loop_start_point = instrument->volume_loop_start_point;
  envelope.loop_end_point = instrument->volume_loop_end_point;
  envelope.envelope_flags = instrument->volume_envelope_flags;
  return envelope;
}

bool FreeModule(Module* module) {
  if (module == nullptr) return false;
  // Playback stops for the song it plays only: a song loaded or refused while
  // another plays (a user's file offered to the running intro) leaves it playing.
  if (playing_module == nullptr || playing_module == module) {
    while (mixing_busy.load(std::memory_order_acquire) != 0) {
    }
    StopPlayback(module);
  }
  if (module->instruments != nullptr) {
    for (int i = 0; i < module->instrument_count; ++i) {
      Instrument* instrument = &module->instruments[i];
      for (int slot = 0; slot < instrument->sample_count && slot < MAX_INSTRUMENT_SAMPLES; ++slot) {
        Sample* sample = instrument->samples[slot];
        if (sample == nullptr || sample == &silent_sample) continue;
        if (sample->data != nullptr) GlobalFree(sample->data);
        GlobalFree(sample);
      }
    }
    GlobalFree(module->instruments);
  }
  if (module->patterns != nullptr) {
    for (int p = 0; p < module->pattern_slots; ++p) {
      if (module->patterns[p].cells != nullptr) GlobalFree(module->patterns[p].cells);
    }
    GlobalFree(module->patterns);
  }
  GlobalFree(module);
  return true;
}
