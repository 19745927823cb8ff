// The wave-out position arithmetic: the part of the handed sound that has
// reached the listener, and the 32-bit counts made of it near and past 2^32.
// Any thread; no SDL.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "shell/platform/common/wave_position.h"
#include "shell/platform/common/wave_queue.h"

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

// The intro's own stream: what its timing says of the sound heard, and what
// is not taken as a measurement. 176400 bytes a second; the stream keeps
// 8192 bytes (2048 frames) when full.
struct StreamCase {
  const char* name;
  uint64_t sound_bytes;
  bool timing_known;
  bool dry;
  uint64_t latency_usec;
  int64_t expected;
  StreamClock expected_clock;
};

const StreamCase STREAM_CASES[] = {
    {"no timing yet: the position holds", 40960, false, false, 0, -1, STREAM_CLOCK_NONE},
    {"no timing and nothing handed", 0, false, false, 0, -1, STREAM_CLOCK_NONE},
    {"nothing handed, no latency: nothing heard, and that is a measurement", 0, true, false, 0, 0,
     STREAM_CLOCK_TIMING},
    {"100 ms held of 40960 handed", 40960, true, false, 100000, 40960 - 17640, STREAM_CLOCK_TIMING},
    {"pipewire-pulse's queue of 120 ms at 200 ms", 352800, true, false, 320000, 352800 - 56448,
     STREAM_CLOCK_TIMING},
    {"more held than handed: none heard yet", 17000, true, false, 100000, 0, STREAM_CLOCK_TIMING},
    {"a report of no latency while sound was handed: the buffer's fill stands", 40960, true, false,
     0, 40960 - 8192, STREAM_CLOCK_BUFFER},
    {"no latency and less handed than the buffer keeps", 4096, true, false, 0, 0,
     STREAM_CLOCK_BUFFER},
    {"ran dry: all of it heard, not the buffer's fill less", 40960, true, true, 0, 40960,
     STREAM_CLOCK_DRY},
    {"ran dry before the timing came: the position holds", 40960, false, true, 0, -1,
     STREAM_CLOCK_NONE},
    {"a wild latency report does not wrap", 40960, true, false, UINT64_MAX / 2, 0,
     STREAM_CLOCK_TIMING},
};

TEST(WavePosition, StreamTimingGivesTheHeardSoundAndAReportOfNothingIsNotTaken) {
  for (const StreamCase& c : STREAM_CASES) {
    StreamClock clock = STREAM_CLOCK_TIMING;
    EXPECT_EQ(StreamHeardBytes(c.sound_bytes, c.timing_known, c.dry, c.latency_usec, 176400, 8192,
                               &clock),
              c.expected)
        << c.name;
    EXPECT_EQ(clock, c.expected_clock) << c.name;
  }
}

// With no output the position goes on from the last one that moved, at the
// clock's pace; the caps at the sound handed over and the frame still apply
// (ReportedHeardBytes).
TEST(WavePosition, WallClockGoesOnFromTheLastPositionThatMoved) {
  struct Case {
    const char* name;
    uint64_t moved_bytes;
    uint64_t elapsed_bytes;
    uint64_t expected;
  } const cases[] = {
      {"at the moment it moved", 352800, 0, 352800},
      {"5 s on", 352800, 5 * 176400, 352800 + 5 * 176400},
      {"from 0: a server lost before any sound", 0, 1764, 1764},
      {"past 2^32 bytes", WRAP - 4, 8, WRAP + 4},
      {"a clock that would wrap stops at the largest count", UINT64_MAX - 4, 8, UINT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WallClockHeardBytes(c.moved_bytes, c.elapsed_bytes), c.expected) << c.name;
  }
}

// An output that went away held bytes unheard; the next one plays on from
// the wall clock's position, so the queue gives them back: within the head,
// and across a looping head's start while it has a pass to give back. A
// ring of 4000 bytes looping for ever, 10000 bytes taken (offset 2000, 2
// passes played).
TEST(WavePosition, QueueGivesBackWhatALostOutputHeldUnheard) {
  struct Case {
    const char* name;
    DWORD flags;
    DWORD loops;
    uint32_t taken;
    uint32_t give_back;
    uint32_t expected_back;
    uint64_t expected_data_bytes;
    DWORD expected_offset;
  } const cases[] = {
      {"within the head", WHDR_BEGINLOOP | WHDR_ENDLOOP, 0xFFFFFFFF, 10000, 1200, 1200, 8800, 800},
      {"back across the ring's start", WHDR_BEGINLOOP | WHDR_ENDLOOP, 0xFFFFFFFF, 10000, 3000,
       3000, 7000, 3000},
      {"no more than a whole ring", WHDR_BEGINLOOP | WHDR_ENDLOOP, 0xFFFFFFFF, 10000, 9000, 6000,
       4000, 0},
      {"a header that plays once: back to its start only", 0, 0, 3000, 3500, 3000, 0, 0},
      {"a loop on its first pass: back to its start only", WHDR_BEGINLOOP | WHDR_ENDLOOP, 3, 1000,
       2000, 1000, 0, 0},
  };
  std::vector<char> ring(4000);
  for (const Case& c : cases) {
    WAVEHDR header = {};
    header.lpData = ring.data();
    header.dwBufferLength = 4000;
    header.dwFlags = c.flags;
    header.dwLoops = c.loops;
    WaveQueue queue = {};
    AppendWaveHeader(queue, &header);
    ASSERT_EQ(TakeWaveSound(queue, nullptr, c.taken), c.taken) << c.name;
    EXPECT_EQ(LoopingHeadBytes(queue), (c.flags & WHDR_ENDLOOP) != 0 ? 4000u : 0u) << c.name;
    EXPECT_EQ(GiveBackWaveSound(queue, c.give_back), c.expected_back) << c.name;
    EXPECT_EQ(queue.data_bytes, c.expected_data_bytes) << c.name;
    EXPECT_EQ(queue.head_offset, c.expected_offset) << c.name;
    // What is taken next is what was given back, in order.
    EXPECT_EQ(TakeWaveSound(queue, nullptr, c.expected_back), c.expected_back) << c.name;
    EXPECT_EQ(queue.data_bytes, c.expected_data_bytes + c.expected_back) << c.name;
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
