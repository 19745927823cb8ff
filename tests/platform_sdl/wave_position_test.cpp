// The wave-out position arithmetic: the part of the handed sound that has
// reached the listener, and the 32-bit counts made of it near and past 2^32.
// Any thread; no SDL.
#include <gtest/gtest.h>

#include <stdint.h>

#include "shell/platform/sdl/pulse_latency.h"
#include "shell/platform/sdl/wave_position.h"

namespace {

constexpr uint64_t WRAP = 1ull << 32;
constexpr uint32_t DEVICE_BUFFER = 4096;

struct HeardCase {
  const char* name;
  uint64_t sound_bytes;
  uint64_t silence_since_sound;
  uint64_t expected;
};

const HeardCase HEARD_CASES[] = {
    {"nothing handed yet", 0, 0, 0},
    {"less sound than the buffer holds stays at 0", 1000, 0, 0},
    {"exactly one buffer handed", DEVICE_BUFFER, 0, 0},
    {"one buffer and a frame", DEVICE_BUFFER + 4, 0, 4},
    {"sound flowing", 353600, 0, 353600 - DEVICE_BUFFER},
    {"silence has pushed part of the sound out", 353600, 1000, 353600 - DEVICE_BUFFER + 1000},
    {"silence has pushed all of it out", 353600, DEVICE_BUFFER, 353600},
    {"long silence after the sound", 353600, 10 * DEVICE_BUFFER, 353600},
    {"short sound followed by silence", 1000, 3096, 0},
    {"short sound pushed out", 1000, DEVICE_BUFFER, 1000},
    {"past 2^32 bytes", WRAP + 8192, 0, WRAP + 8192 - DEVICE_BUFFER},
};

TEST(WavePosition, HeardBytesAreTheHandedSoundLessWhatTheDeviceStillHolds) {
  for (const HeardCase& test_case : HEARD_CASES) {
    EXPECT_EQ(HeardBytes(test_case.sound_bytes, test_case.silence_since_sound, DEVICE_BUFFER),
              test_case.expected)
        << test_case.name;
  }
}

struct SmoothCase {
  const char* name;
  uint64_t heard_at_callback;
  uint64_t elapsed_bytes;
  uint64_t sound_bytes;
  int64_t extra_latency_bytes;
  uint64_t reported_before;
  uint64_t expected;
};

// One device buffer (4096 bytes) after the callback that handed 40960.
const SmoothCase SMOOTH_CASES[] = {
    {"at the callback", 36864, 0, 40960, 0, 0, 36864},
    {"moves with the clock between callbacks", 36864, 1000, 40960, 0, 0, 37864},
    {"the next callback is late: no further than what was handed", 36864, 9000, 40960, 0, 0,
     40960},
    {"backend holds 200 ms more", 36864 + 35280, 1000, 40960 + 35280, 35280, 0, 37864},
    {"backend latency larger than all that was heard", 1000, 0, 5096, 35280, 0, 0},
    {"backend holds less than the device buffer", 36864, 4000, 40960, -2000, 0, 40960},
    {"never back: the latency grew", 36864, 0, 40960, 4000, 36000, 36000},
    {"never back: the clock stepped ahead before a callback", 36864, 0, 40960, 0, 37000, 37000},
    {"whole frames", 36864, 1001, 40960, 0, 0, 37864},
    {"past 2^32 bytes", WRAP, 4, WRAP + 4096, 0, WRAP, WRAP + 4},
};

TEST(WavePosition, SmoothPositionFollowsTheClockTakesTheBackendsLatencyAndNeverGoesBack) {
  for (const SmoothCase& c : SMOOTH_CASES) {
    EXPECT_EQ(SmoothHeardBytes(c.heard_at_callback, c.elapsed_bytes, c.sound_bytes,
                               c.extra_latency_bytes, c.reported_before, 4),
              c.expected)
        << c.name;
  }
}

struct LatencyCase {
  const char* name;
  uint64_t silence_since_sound;
  uint64_t sound_bytes;
  uint64_t latency_usec;
  uint64_t counter;  // microseconds; the callback was at 1000
  bool expected_known;
  int64_t expected_extra;
};

// 44100 Hz stereo 16-bit: 176400 bytes a second. The callback handed 40960
// bytes; by the device buffer's measure 36864 of them were heard then.
const LatencyCase LATENCY_CASES[] = {
    {"100 ms held: 17640 bytes, 13544 beyond the buffer", 0, 40960, 100000, 1000, true, 13544},
    {"a millisecond after the callback the buffer's measure is 176 further", 0, 40960, 100000,
     2000, true, 13720},
    {"nothing held beyond what was handed: the buffer's measure is behind", 0, 40960, 0, 1000,
     true, -4096},
    {"the buffer's measure goes no further than the sound", 0, 40960, 0, 1001000, true, 0},
    {"silence queued after the sound is the newest of what is held", 4096, 40960, 100000, 1000,
     true, 13544},
    {"more held than was handed: none of the sound is heard yet", 0, 17000, 100000, 1000, true,
     12904},
    {"no counter frequency: nothing to tell", 0, 40960, 100000, 1000, false, 0},
    {"no sound handed yet: nothing to tell", 0, 0, 100000, 1000, false, 0},
};

TEST(WavePosition, BackendLatencyBecomesBytesBeyondTheDeviceBuffer) {
  for (const LatencyCase& c : LATENCY_CASES) {
    WaveClockReading reading = {};
    reading.sound_bytes = c.sound_bytes;
    reading.silence_since_sound = c.silence_since_sound;
    reading.heard_at_callback = HeardBytes(c.sound_bytes, c.silence_since_sound, 4096);
    reading.callback_counter = 1000;
    int64_t extra = 0;
    uint64_t frequency = c.expected_known || c.sound_bytes == 0 ? 1000000 : 0;
    EXPECT_EQ(ExtraLatencyBytes(reading, c.latency_usec, c.counter, frequency, 176400, &extra),
              c.expected_known)
        << c.name;
    if (c.expected_known) {
      EXPECT_EQ(extra, c.expected_extra) << c.name;
    }
  }
}

WAVEFORMATEX Stereo16(DWORD rate) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = rate;
  format.nAvgBytesPerSec = rate * 4;
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  return format;
}

DWORD Report(uint64_t heard_bytes, const WAVEFORMATEX& format, UINT type, UINT* type_out) {
  MMTIME time = {};
  time.wType = type;
  ReportPosition(heard_bytes, format, &time);
  *type_out = time.wType;
  return time.u.cb;
}

struct ReportCase {
  const char* name;
  uint64_t heard_bytes;
  UINT type;
  UINT reported_type;
  DWORD expected;
};

const ReportCase REPORT_CASES[] = {
    {"bytes", 353600, TIME_BYTES, TIME_BYTES, 353600},
    {"bytes just below the wrap", WRAP - 4, TIME_BYTES, TIME_BYTES, 0xFFFFFFFCu},
    {"bytes at the wrap", WRAP, TIME_BYTES, TIME_BYTES, 0},
    {"bytes past the wrap", WRAP + 353600, TIME_BYTES, TIME_BYTES, 353600},
    {"bytes past the second wrap", 2 * WRAP + 12, TIME_BYTES, TIME_BYTES, 12},
    {"samples are frames", 353600, TIME_SAMPLES, TIME_SAMPLES, 88400},
    {"samples past 2^32 bytes do not wrap yet", WRAP + 40, TIME_SAMPLES, TIME_SAMPLES,
     (1u << 30) + 10},
    {"samples wrap at 2^32 frames", 4 * WRAP + 40, TIME_SAMPLES, TIME_SAMPLES, 10},
    {"milliseconds", 176400, TIME_MS, TIME_MS, 1000},
    {"milliseconds truncate", 176400 + 176, TIME_MS, TIME_MS, 1000},
    {"milliseconds past 2^32 bytes", WRAP, TIME_MS, TIME_MS, 24347887},
    {"an unsupported unit falls back to bytes", WRAP + 16, 0x0020, TIME_BYTES, 16},
};

TEST(WavePosition, ReportsDwordCountsThatWrapAsThePlatformsDo) {
  const WAVEFORMATEX format = Stereo16(44100);
  for (const ReportCase& test_case : REPORT_CASES) {
    UINT reported_type = 0;
    EXPECT_EQ(Report(test_case.heard_bytes, format, test_case.type, &reported_type),
              test_case.expected)
        << test_case.name;
    EXPECT_EQ(reported_type, test_case.reported_type) << test_case.name;
  }
}

// A player that widens the position keeps adding DWORD differences of two
// readings; that sum must be the true advance on both sides of each wrap.
TEST(WavePosition, DwordDifferencesAcrossTheWrapAreTheTrueAdvance) {
  const WAVEFORMATEX format = Stereo16(44100);
  // Successive readings lie less than 2^32 bytes apart, as a poll every 5 ms does.
  const uint64_t readings[] = {WRAP - 353600, WRAP - 4,      WRAP,
                               WRAP + 4,      WRAP + 3536,   2 * WRAP - 4,
                               2 * WRAP + 3536, 2 * WRAP + (1ull << 31), 3 * WRAP + 100};
  UINT type = 0;
  DWORD previous = Report(readings[0], format, TIME_BYTES, &type);
  uint64_t widened = readings[0];
  for (uint64_t heard : readings) {
    DWORD now = Report(heard, format, TIME_BYTES, &type);
    widened += static_cast<DWORD>(now - previous);
    previous = now;
    EXPECT_EQ(widened, heard);
  }
}

// The average byte rate is only a hint of the caller's: a format that leaves
// it 0 is played, so its position in milliseconds must not divide by it.
TEST(WavePosition, MillisecondsComeFromTheRateNotTheAverageByteRate) {
  WAVEFORMATEX format = Stereo16(22050);
  format.nAvgBytesPerSec = 0;
  UINT type = 0;
  EXPECT_EQ(Report(88200, format, TIME_MS, &type), 1000u);
  WAVEFORMATEX mono8 = {};
  mono8.wFormatTag = WAVE_FORMAT_PCM;
  mono8.nChannels = 1;
  mono8.nSamplesPerSec = 8000;
  mono8.nBlockAlign = 1;
  mono8.wBitsPerSample = 8;
  EXPECT_EQ(Report(4000, mono8, TIME_MS, &type), 500u);
  EXPECT_EQ(Report(4000, mono8, TIME_SAMPLES, &type), 4000u);
}

}  // namespace
