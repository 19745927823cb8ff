// What wave-out's SDL audio callback publishes about the heard position, for
// the position reader (the player thread), which reads it without taking the
// device's lock. The callback writes between two steps of `sequence`, so
// readers that see it odd, or changed, read again. Depends on nothing but
// the standard library.
#pragma once

#include <stdint.h>

#include <atomic>

struct WaveClock {
  std::atomic<uint32_t> sequence;  // odd while the callback writes
  std::atomic<uint64_t> sound_bytes;  // sound handed to the device
  std::atomic<uint64_t> silence_since_sound;  // silence handed after it
  std::atomic<uint64_t> heard_at_callback;  // heard by the device buffer's measure
  std::atomic<uint64_t> callback_counter;  // SDL's performance counter then
  std::atomic<uint64_t> reported_bytes;  // the last position handed out
};

struct WaveClockReading {
  uint64_t sound_bytes;
  uint64_t silence_since_sound;
  uint64_t heard_at_callback;
  uint64_t callback_counter;
  uint32_t sequence;
};

// A consistent reading of what the last callback wrote; false while one
// writes (try again).
inline bool ReadWaveClock(const WaveClock& clock, WaveClockReading* reading) {
  uint32_t before = clock.sequence.load(std::memory_order_acquire);
  if ((before & 1) != 0) return false;
  reading->sound_bytes = clock.sound_bytes.load(std::memory_order_acquire);
  reading->silence_since_sound = clock.silence_since_sound.load(std::memory_order_acquire);
  reading->heard_at_callback = clock.heard_at_callback.load(std::memory_order_acquire);
  reading->callback_counter = clock.callback_counter.load(std::memory_order_acquire);
  reading->sequence = before;
  return clock.sequence.load(std::memory_order_acquire) == before;
}
