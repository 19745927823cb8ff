// The wave-out position arithmetic of wave_position.h. Any thread; no state.
#include "shell/platform/sdl/wave_position.h"

uint64_t HeardBytes(uint64_t sound_bytes, uint64_t silence_since_sound,
                    uint32_t device_buffer_bytes) {
  uint64_t held = device_buffer_bytes > silence_since_sound
                      ? device_buffer_bytes - silence_since_sound
                      : 0;
  return sound_bytes > held ? sound_bytes - held : 0;
}

void ReportPosition(uint64_t heard_bytes, const WAVEFORMATEX& format, MMTIME* time) {
  // Samples and milliseconds come from the block size and rate that the
  // device was opened with; the average byte rate is not trusted, since a
  // format that leaves it 0 is still played.
  uint64_t frames = heard_bytes / format.nBlockAlign;
  switch (time->wType) {
    case TIME_SAMPLES:
      time->u.sample = static_cast<DWORD>(frames);
      break;
    case TIME_MS:
      time->u.ms = static_cast<DWORD>(frames * 1000 / format.nSamplesPerSec);
      break;
    default:
      time->wType = TIME_BYTES;
      time->u.cb = static_cast<DWORD>(heard_bytes);
      break;
  }
}
