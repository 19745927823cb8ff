// What wave-out's audio callback publishes about the heard position, for the
// threads that read it without taking the device's lock: the position reader
// (the player thread) and the latency probe (its own thread), which writes
// the origin that the backend's reports give. The callback
// writes between two steps of `sequence`, so readers that see it odd, or
// changed, read again. Depends on nothing but the standard library.
#pragma once

#include <stdint.h>

#include <atomic>

// The two values of WaveClock::heard_origin that are not an origin: no
// backend reports a latency, so the position is the device buffer's measure;
// or a probe runs but nothing it reported shows sound heard yet, so the
// position holds where it is.
constexpr int64_t ORIGIN_NONE = INT64_MIN;
constexpr int64_t ORIGIN_PENDING = INT64_MIN + 1;

struct WaveClock {
  std::atomic<uint32_t> sequence;  // odd while the callback writes
  std::atomic<uint64_t> sound_bytes;  // sound handed to the device
  std::atomic<uint64_t> silence_since_sound;  // silence handed after it
  std::atomic<uint64_t> heard_at_callback;  // heard by the device buffer's measure
  std::atomic<uint64_t> callback_counter;  // SDL's performance counter then
  // Where the backend's reports put the heard position: heard bytes less the
  // bytes that play in SDL's performance counter's count since it began, so
  // that the position at any count is this plus that count's bytes. Written
  // by the latency probe; ORIGIN_NONE without one.
  std::atomic<int64_t> heard_origin;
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
