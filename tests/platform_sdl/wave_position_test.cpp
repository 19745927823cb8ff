// The wave-out position arithmetic: the part of the handed sound that has
// reached the listener, and the 32-bit counts made of it near and past 2^32.
// Any thread; no SDL.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "shell/platform/common/wave_position.h"
#include "shell/platform/sdl/pulse_latency.h"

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

struct BufferCase {
  const char* name;
  uint64_t heard_at_callback;
  uint64_t elapsed_bytes;
  uint64_t sound_bytes;
  uint64_t expected;
};

// One device buffer (4096 bytes) after the callback that handed 40960.
const BufferCase BUFFER_CASES[] = {
    {"at the callback", 36864, 0, 40960, 36864},
    {"moves with the clock between callbacks", 36864, 1000, 40960, 37864},
    {"the next callback is late: no further than what was handed", 36864, 9000, 40960, 40960},
    {"a clock that would wrap stops at what was handed", 36864, UINT64_MAX, 40960, 40960},
};

TEST(WavePosition, BufferMeasureMovesWithTheClockUpToWhatWasHanded) {
  for (const BufferCase& c : BUFFER_CASES) {
    EXPECT_EQ(BufferHeardBytes(c.heard_at_callback, c.elapsed_bytes, c.sound_bytes), c.expected)
        << c.name;
  }
}

struct ReportedCase {
  const char* name;
  int64_t heard;
  uint64_t sound_bytes;
  uint64_t reported_before;
  uint64_t expected;
};

const ReportedCase REPORTED_CASES[] = {
    {"as heard", 37864, 40960, 0, 37864},
    {"whole frames", 37865, 40960, 0, 37864},
    {"an origin before the sound began: nothing heard", -5000, 40960, 0, 0},
    {"never past what was handed", 50000, 40960, 0, 40960},
    {"never back: a report moved the origin back", 36000, 40960, 37000, 37000},
    {"past 2^32 bytes", static_cast<int64_t>(WRAP + 4), WRAP + 4096, WRAP, WRAP + 4},
};

TEST(WavePosition, ReportedPositionIsWholeFramesWithinWhatWasHandedAndNeverGoesBack) {
  for (const ReportedCase& c : REPORTED_CASES) {
    EXPECT_EQ(ReportedHeardBytes(c.heard, c.sound_bytes, c.reported_before, 4), c.expected)
        << c.name;
  }
}

struct OriginCase {
  const char* name;
  uint64_t silence_since_sound;
  uint64_t sound_bytes;
  uint64_t latency_usec;
  uint64_t counter;  // microseconds
  bool expected_known;
  int64_t expected_origin;
};

// 44100 Hz stereo 16-bit: 176400 bytes a second, so a counter of 1 s at a
// microsecond frequency is 176400 bytes of clock.
const OriginCase ORIGIN_CASES[] = {
    {"100 ms held of 40960 handed: 23320 heard", 0, 40960, 100000, 1000000, true,
     23320 - 176400},
    {"the same state later on the clock: an earlier origin", 0, 40960, 100000, 2000000, true,
     23320 - 352800},
    {"silence after the sound is the newest of what is held", 4096, 40960, 100000, 1000000, true,
     27416 - 176400},
    {"more held than handed: none of the sound heard yet", 0, 17000, 100000, 1000000, false, 0},
    {"all of the sound heard, silence held: no clock to read", 20000, 40960, 100000, 1000000,
     false, 0},
    {"no counter frequency", 0, 40960, 100000, 1000000, false, 0},
};

TEST(WavePosition, LatencyReportGivesTheOriginOfTheHeardClock) {
  for (const OriginCase& c : ORIGIN_CASES) {
    WaveClockReading reading = {};
    reading.sound_bytes = c.sound_bytes;
    reading.silence_since_sound = c.silence_since_sound;
    reading.heard_at_callback = HeardBytes(c.sound_bytes, c.silence_since_sound, 4096);
    int64_t origin = 0;
    uint64_t frequency = std::string(c.name) == "no counter frequency" ? 0 : 1000000;
    EXPECT_EQ(ReportedOrigin(reading, c.latency_usec, c.counter, frequency, 176400, &origin),
              c.expected_known)
        << c.name;
    if (c.expected_known) {
      EXPECT_EQ(origin, c.expected_origin) << c.name;
    }
  }
}

// The intro's own stream: what its timing says of the sound heard, and what
// is not taken as a measurement. 176400 bytes a second; the stream keeps
// 8192 bytes (2048 frames) when full.
struct StreamCase {
  const char* name;
  uint64_t sound_bytes;
  bool timing_known;
  uint64_t latency_usec;
  int64_t expected;
  StreamClock expected_clock;
};

const StreamCase STREAM_CASES[] = {
    {"no timing yet: the position holds", 40960, false, 0, -1, STREAM_CLOCK_NONE},
    {"no timing and nothing handed", 0, false, 0, -1, STREAM_CLOCK_NONE},
    {"nothing handed, no latency: nothing heard, and that is a measurement", 0, true, 0, 0,
     STREAM_CLOCK_TIMING},
    {"100 ms held of 40960 handed", 40960, true, 100000, 40960 - 17640, STREAM_CLOCK_TIMING},
    {"pipewire-pulse's queue of 120 ms at 200 ms", 352800, true, 320000, 352800 - 56448,
     STREAM_CLOCK_TIMING},
    {"more held than handed: none heard yet", 17000, true, 100000, 0, STREAM_CLOCK_TIMING},
    {"a report of no latency while sound was handed: the buffer's fill stands", 40960, true, 0,
     40960 - 8192, STREAM_CLOCK_BUFFER},
    {"no latency and less handed than the buffer keeps", 4096, true, 0, 0, STREAM_CLOCK_BUFFER},
    {"a wild latency report does not wrap", 40960, true, UINT64_MAX / 2, 0, STREAM_CLOCK_TIMING},
};

TEST(WavePosition, StreamTimingGivesTheHeardSoundAndAReportOfNothingIsNotTaken) {
  for (const StreamCase& c : STREAM_CASES) {
    StreamClock clock = STREAM_CLOCK_TIMING;
    EXPECT_EQ(StreamHeardBytes(c.sound_bytes, c.timing_known, c.latency_usec, 176400, 8192, &clock),
              c.expected)
        << c.name;
    EXPECT_EQ(clock, c.expected_clock) << c.name;
  }
}

// The first reports after the start (PulseAudio: sink 10 to 35 ms, nothing
// handed yet) are not laid on the clock; pipewire-pulse reports no sink
// buffer. 176400 bytes a second: 1764 bytes are 10 ms.
TEST(WavePosition, StreamTimingIsTakenOnceTheSinkHoldsMoreThanItsBuffer) {
  struct Case {
    const char* name;
    int64_t since_underrun_bytes;
    uint64_t sink_usec;
    bool settled;
  } const cases[] = {
      {"nothing handed to the sink yet", -1, 15000, false},
      {"10 ms handed to a sink that holds 15 ms", 1764, 15000, false},
      {"exactly the sink's buffer handed", 1764, 10000, true},
      {"20 ms handed to a sink that holds 15 ms", 3528, 15000, true},
      {"a sink that reports no buffer", -1, 0, true},
      {"a wild count does not wrap", INT64_MAX, UINT64_MAX / 2, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamTimingSettled(c.since_underrun_bytes, c.sink_usec, 176400), c.settled) << c.name;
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
