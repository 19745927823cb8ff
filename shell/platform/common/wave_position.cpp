// The wave-out position arithmetic of wave_position.h. Any thread; no state.
#include "shell/platform/common/wave_position.h"

uint64_t HeardBytes(uint64_t sound_bytes, uint64_t silence_since_sound,
                    uint32_t device_buffer_bytes) {
  uint64_t held = device_buffer_bytes > silence_since_sound
                      ? device_buffer_bytes - silence_since_sound
                      : 0;
  return sound_bytes > held ? sound_bytes - held : 0;
}

uint64_t ElapsedBytes(uint64_t from, uint64_t to, uint64_t counter_frequency,
                      uint32_t bytes_per_second) {
  if (to <= from || counter_frequency == 0) return 0;
  // In 128-bit arithmetic, so that hours of counts at a nanosecond
  // frequency do not overflow.
  unsigned __int128 bytes = static_cast<unsigned __int128>(to - from) * bytes_per_second;
  return static_cast<uint64_t>(bytes / counter_frequency);
}

uint64_t BufferHeardBytes(uint64_t heard_at_callback, uint64_t elapsed_bytes,
                          uint64_t sound_bytes) {
  uint64_t heard = heard_at_callback + elapsed_bytes;
  if (heard < heard_at_callback || heard > sound_bytes) heard = sound_bytes;
  return heard;
}

uint64_t ReportedHeardBytes(int64_t heard, uint64_t sound_bytes, uint64_t reported_before,
                            uint32_t frame_bytes) {
  uint64_t position = heard < 0 ? 0 : static_cast<uint64_t>(heard);
  if (position > sound_bytes) position = sound_bytes;
  if (frame_bytes > 1) position -= position % frame_bytes;
  return position > reported_before ? position : reported_before;
}

int64_t StreamHeardBytes(uint64_t sound_bytes, bool timing_known, bool dry, uint64_t latency_usec,
                         uint32_t bytes_per_second, uint32_t buffer_bytes, StreamClock* clock) {
  if (!timing_known) {
    *clock = STREAM_CLOCK_NONE;
    return -1;
  }
  uint64_t held = 0;
  if (dry) {
    *clock = STREAM_CLOCK_DRY;
  } else if (latency_usec == 0 && sound_bytes > 0) {
    *clock = STREAM_CLOCK_BUFFER;
    held = buffer_bytes;
  } else {
    *clock = STREAM_CLOCK_TIMING;
    // In 128-bit arithmetic, as ElapsedBytes: a wild report must not wrap.
    unsigned __int128 bytes = static_cast<unsigned __int128>(latency_usec) * bytes_per_second;
    bytes /= 1000000;
    held = bytes > sound_bytes ? sound_bytes : static_cast<uint64_t>(bytes);
  }
  return static_cast<int64_t>(sound_bytes > held ? sound_bytes - held : 0);
}

uint64_t WallClockHeardBytes(uint64_t moved_bytes, uint64_t elapsed_bytes) {
  uint64_t heard = moved_bytes + elapsed_bytes;
  return heard < moved_bytes ? UINT64_MAX : heard;
}

bool StreamTimingSettled(int64_t since_underrun_bytes, uint64_t sink_usec, uint32_t bytes_per_second) {
  if (sink_usec == 0) return true;
  if (since_underrun_bytes < 0 || bytes_per_second == 0) return false;
  unsigned __int128 usec = static_cast<unsigned __int128>(since_underrun_bytes) * 1000000;
  return usec / bytes_per_second >= sink_usec;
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
