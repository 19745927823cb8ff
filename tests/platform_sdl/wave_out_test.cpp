// Wave-out over real SDL audio devices without a sound card: the dummy
// driver (paced in real time, writes nothing) and the disk driver with no
// delay (records every byte handed to the device in a file, many times
// faster than real time). Covers the call sequence the output ring makes, the
// play position, the looping ring as recorded, queue order, and the refusals
// of waveOutOpen. Test thread; SDL's audio thread runs the device.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shell/platform/platform.h"

namespace {

constexpr UINT HEADER_SIZE = sizeof(WAVEHDR);
constexpr DWORD LOOP_FOREVER = 0xFFFFFFFF;
// The device buffer SDL gives for the 1024 frames asked, at 4 bytes a frame.
constexpr uint64_t DEVICE_BUFFER_BYTES = 4096;
constexpr auto POLL_TIMEOUT = std::chrono::seconds(10);

WAVEFORMATEX Stereo16() {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.nAvgBytesPerSec = 44100 * 4;
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  return format;
}

DWORD PositionBytes(HWAVEOUT device) {
  MMTIME time = {};
  time.wType = TIME_BYTES;
  EXPECT_EQ(waveOutGetPosition(device, &time, sizeof(time)), MMSYSERR_NOERROR);
  EXPECT_EQ(time.wType, static_cast<UINT>(TIME_BYTES));
  return time.u.cb;
}

// Polls the position until it has reached `bytes`; every reading must grow
// from the last, stay whole frames and never look negative. Returns the last.
DWORD WaitForPosition(HWAVEOUT device, uint64_t bytes, DWORD* previous) {
  auto deadline = std::chrono::steady_clock::now() + POLL_TIMEOUT;
  DWORD position = *previous;
  while (std::chrono::steady_clock::now() < deadline) {
    position = PositionBytes(device);
    EXPECT_GE(position, *previous) << "the position went back";
    EXPECT_LT(position, 0x80000000u) << "the position underflowed";
    EXPECT_EQ(position % 4, 0u) << "the position split a frame";
    *previous = position;
    if (position >= bytes) return position;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "the position stayed at " << position << ", short of " << bytes;
  return position;
}

class WaveOutTest : public testing::Test {
 protected:
  void TearDown() override {
    if (device != nullptr) {
      waveOutReset(device);
      waveOutClose(device);
    }
    if (!recording_path.empty()) remove(recording_path.c_str());
  }

  void UseDummyDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

  // The disk driver records into a file of this test's own, as fast as it can.
  void UseDiskDriver() {
    recording_path = testing::TempDir() + "platform_sdl_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                     std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording_path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
  }

  void Open() {
    WAVEFORMATEX format = Stereo16();
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_NE(device, nullptr);
  }

  void PrepareAndWrite(WAVEHDR* header) {
    ASSERT_EQ(waveOutPrepareHeader(device, header, HEADER_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, header, HEADER_SIZE), MMSYSERR_NOERROR);
  }

  // Stops the device (its audio thread has ended once this returns) and
  // gives the header back, so the recording is complete.
  void ResetAndUnprepare(WAVEHDR* header) {
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(header->dwFlags & WHDR_INQUEUE, 0u);
    EXPECT_NE(header->dwFlags & WHDR_DONE, 0u);
    EXPECT_EQ(waveOutUnprepareHeader(device, header, HEADER_SIZE), MMSYSERR_NOERROR);
  }

  // What the disk driver recorded from the first write on. The device is
  // closed first (a reset one still records silence, paused), and the whole
  // device buffers of silence it played paused before the first write are
  // left out.
  std::vector<int16_t> Recording() {
    std::vector<int16_t> samples;
    if (device != nullptr) {
      EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
      device = nullptr;
    }
    FILE* file = fopen(recording_path.c_str(), "rb");
    if (file == nullptr) {
      ADD_FAILURE() << "no recording at " << recording_path;
      return samples;
    }
    int16_t chunk[4096];
    size_t count;
    while ((count = fread(chunk, sizeof(int16_t), 4096, file)) > 0) {
      samples.insert(samples.end(), chunk, chunk + count);
    }
    fclose(file);
    const size_t buffer_samples = DEVICE_BUFFER_BYTES / sizeof(int16_t);
    size_t silent = 0;
    while (silent + buffer_samples <= samples.size() &&
           std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(silent),
                       samples.begin() + static_cast<std::ptrdiff_t>(silent + buffer_samples),
                       [](int16_t sample) { return sample == 0; })) {
      silent += buffer_samples;
    }
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(silent));
    return samples;
  }

  HWAVEOUT device = nullptr;
  std::string recording_path;
};

// A ring like the output stream's: stereo frames whose samples name their frame.
struct Ring {
  explicit Ring(int frames) : samples(static_cast<size_t>(frames) * 2) {}

  void Fill(int16_t base) {
    for (size_t frame = 0; frame < samples.size() / 2; ++frame) {
      samples[frame * 2] = static_cast<int16_t>(base + frame);
      samples[frame * 2 + 1] = static_cast<int16_t>(-base - static_cast<int>(frame) - 1);
    }
  }

  WAVEHDR Header(DWORD flags, DWORD loops) {
    WAVEHDR header = {};
    header.lpData = reinterpret_cast<LPSTR>(samples.data());
    header.dwBufferLength = static_cast<DWORD>(samples.size() * sizeof(int16_t));
    header.dwFlags = flags;
    header.dwLoops = loops;
    return header;
  }

  std::vector<int16_t> samples;
};

bool SampleIs(const std::vector<int16_t>& recording, size_t frame, int channel, int16_t base,
              size_t ring_frames) {
  int in_ring = static_cast<int>(frame % ring_frames);
  int16_t expected = static_cast<int16_t>(channel == 0 ? base + in_ring : -base - in_ring - 1);
  return recording[frame * 2 + static_cast<size_t>(channel)] == expected;
}

bool FrameIs(const std::vector<int16_t>& recording, size_t frame, int16_t base, size_t ring_frames) {
  return SampleIs(recording, frame, 0, base, ring_frames) &&
         SampleIs(recording, frame, 1, base, ring_frames);
}

TEST_F(WaveOutTest, OutputRingCallSequenceOnTheDummyDevice) {
  UseDummyDriver();
  Open();
  Ring ring(88400);
  ring.Fill(0);
  WAVEHDR header = ring.Header(WHDR_BEGINLOOP | WHDR_ENDLOOP, LOOP_FOREVER);
  EXPECT_EQ(waveOutWrite(device, &header, HEADER_SIZE), WAVERR_UNPREPARED);
  ASSERT_EQ(waveOutPrepareHeader(device, &header, HEADER_SIZE), MMSYSERR_NOERROR);
  EXPECT_NE(header.dwFlags & WHDR_PREPARED, 0u);
  EXPECT_EQ(PositionBytes(device), 0u) << "nothing written yet";
  ASSERT_EQ(waveOutWrite(device, &header, HEADER_SIZE), MMSYSERR_NOERROR);
  EXPECT_NE(header.dwFlags & WHDR_INQUEUE, 0u);

  // While it plays, the header stays the device's.
  EXPECT_EQ(waveOutWrite(device, &header, HEADER_SIZE), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(device, &header, HEADER_SIZE), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

  // The position starts at 0 and grows as the dummy device plays in real time.
  DWORD position = 0;
  DWORD first = WaitForPosition(device, 1, &position);
  WaitForPosition(device, first + 1, &position);

  ResetAndUnprepare(&header);
  EXPECT_EQ(header.dwFlags & WHDR_PREPARED, 0u);
  EXPECT_EQ(PositionBytes(device), 0u) << "a reset device starts again from 0";
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

  // The handle is gone.
  MMTIME time = {};
  time.wType = TIME_BYTES;
  EXPECT_EQ(waveOutGetPosition(device, &time, sizeof(time)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutPrepareHeader(device, &header, HEADER_SIZE), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutWrite(device, &header, HEADER_SIZE), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutReset(device), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_INVALHANDLE);
  device = nullptr;
}

// The ring, as the disk driver recorded it: the ring's frames in a loop from
// its frame 0, the program's later writes into the playing buffer included,
// and a position that never runs ahead of what was handed out (between
// callbacks it moves on with the clock through the buffer being played).
TEST_F(WaveOutTest, LoopingRingIsPlayedFromFrameZeroWithItsLatestContents) {
  constexpr size_t RING_FRAMES = 4410;
  constexpr uint64_t RING_BYTES = RING_FRAMES * 4;
  constexpr int16_t FIRST = 0;
  constexpr int16_t SECOND = 10000;
  UseDiskDriver();
  Open();
  Ring ring(RING_FRAMES);
  ring.Fill(FIRST);
  WAVEHDR header = ring.Header(WHDR_BEGINLOOP | WHDR_ENDLOOP, LOOP_FOREVER);
  PrepareAndWrite(&header);

  DWORD position = 0;
  WaitForPosition(device, 3 * RING_BYTES, &position);
  DWORD before_rewrite = PositionBytes(device);
  ring.Fill(SECOND);
  DWORD after_rewrite = PositionBytes(device);
  DWORD last = WaitForPosition(device, after_rewrite + 3 * RING_BYTES, &position);
  ResetAndUnprepare(&header);

  // The reset paused the device, which then records silence until it closes.
  std::vector<int16_t> recording = Recording();
  while (recording.size() >= 2 && recording[recording.size() - 1] == 0 && recording[recording.size() - 2] == 0) {
    recording.resize(recording.size() - 2);
  }
  size_t recorded_frames = recording.size() / 2;
  ASSERT_GE(recorded_frames * 4, last) << "the position ran past what was handed over";
  // Heard before the rewrite: the first contents. The second from two device
  // buffers past what had been heard when it was done: one still held, one
  // that a callback may have been copying meanwhile.
  size_t first_until = before_rewrite / 4;
  size_t second_from = (after_rewrite + 2 * DEVICE_BUFFER_BYTES) / 4;
  for (size_t frame = 0; frame < recorded_frames; ++frame) {
    bool first = FrameIs(recording, frame, FIRST, RING_FRAMES);
    bool second = FrameIs(recording, frame, SECOND, RING_FRAMES);
    if (frame < first_until) {
      ASSERT_TRUE(first) << "frame " << frame << " of the first loops";
    } else if (frame >= second_from) {
      ASSERT_TRUE(second) << "frame " << frame << " after the rewrite";
    } else {
      // The rewrite races the device's copy, so a frame may be half new.
      for (int channel = 0; channel < 2; ++channel) {
        ASSERT_TRUE(SampleIs(recording, frame, channel, FIRST, RING_FRAMES) ||
                    SampleIs(recording, frame, channel, SECOND, RING_FRAMES))
            << "frame " << frame << " around the rewrite";
      }
    }
  }
}

// One header of sound and no more: the position comes to rest at exactly its
// length once the silence after it has pushed it out of the device buffer.
TEST_F(WaveOutTest, OneShotSoundIsHeardInFullAndNoMore) {
  constexpr size_t FRAMES = 3000;
  UseDiskDriver();
  Open();
  Ring sound(FRAMES);
  sound.Fill(100);
  WAVEHDR header = sound.Header(0, 0);
  PrepareAndWrite(&header);
  DWORD position = 0;
  EXPECT_EQ(WaitForPosition(device, FRAMES * 4, &position), FRAMES * 4);
  ResetAndUnprepare(&header);

  std::vector<int16_t> recording = Recording();
  ASSERT_GE(recording.size() / 2, FRAMES + DEVICE_BUFFER_BYTES / 4);
  for (size_t frame = 0; frame < recording.size() / 2; ++frame) {
    if (frame < FRAMES) {
      ASSERT_TRUE(FrameIs(recording, frame, 100, FRAMES)) << "frame " << frame;
    } else {
      ASSERT_EQ(recording[frame * 2], 0) << "silence after the sound, frame " << frame;
      ASSERT_EQ(recording[frame * 2 + 1], 0) << "silence after the sound, frame " << frame;
    }
  }
}

// Headers play in the order written; an empty looping header has nothing to
// repeat and is done at once instead of holding up the ones behind it.
TEST_F(WaveOutTest, HeadersPlayInOrderAndAnEmptyLoopEndsAtOnce) {
  constexpr size_t FRAMES = 1000;
  UseDiskDriver();
  Open();
  Ring empty(1);
  WAVEHDR empty_loop = empty.Header(WHDR_BEGINLOOP | WHDR_ENDLOOP, LOOP_FOREVER);
  empty_loop.dwBufferLength = 0;
  Ring first(FRAMES);
  first.Fill(1);
  Ring second(FRAMES);
  second.Fill(5000);
  WAVEHDR first_header = first.Header(0, 0);
  WAVEHDR second_header = second.Header(0, 0);
  PrepareAndWrite(&empty_loop);
  PrepareAndWrite(&first_header);
  PrepareAndWrite(&second_header);
  DWORD position = 0;
  EXPECT_EQ(WaitForPosition(device, 2 * FRAMES * 4, &position), 2 * FRAMES * 4);
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  for (WAVEHDR* header : {&empty_loop, &first_header, &second_header}) {
    EXPECT_NE(header->dwFlags & WHDR_DONE, 0u);
    EXPECT_EQ(waveOutUnprepareHeader(device, header, HEADER_SIZE), MMSYSERR_NOERROR);
  }

  std::vector<int16_t> recording = Recording();
  ASSERT_GE(recording.size() / 2, 2 * FRAMES);
  for (size_t frame = 0; frame < 2 * FRAMES; ++frame) {
    bool in_first = frame < FRAMES;
    ASSERT_TRUE(FrameIs(recording, frame, in_first ? 1 : 5000, FRAMES)) << "frame " << frame;
  }
}

struct FormatCase {
  const char* name;
  void (*spoil)(WAVEFORMATEX*);
};

const FormatCase BAD_FORMATS[] = {
    {"IEEE float", [](WAVEFORMATEX* f) { f->wFormatTag = 3; }},
    {"no channels", [](WAVEFORMATEX* f) { f->nChannels = 0; }},
    {"three channels", [](WAVEFORMATEX* f) { f->nChannels = 3; f->nBlockAlign = 6; }},
    {"24-bit samples", [](WAVEFORMATEX* f) { f->wBitsPerSample = 24; f->nBlockAlign = 6; }},
    {"no bits", [](WAVEFORMATEX* f) { f->wBitsPerSample = 0; f->nBlockAlign = 0; }},
    {"a rate of 0", [](WAVEFORMATEX* f) { f->nSamplesPerSec = 0; }},
    {"a rate too low", [](WAVEFORMATEX* f) { f->nSamplesPerSec = 4000; }},
    {"a rate too high", [](WAVEFORMATEX* f) { f->nSamplesPerSec = 400000; }},
    {"block alignment not channels x bits / 8", [](WAVEFORMATEX* f) { f->nBlockAlign = 2; }},
};

TEST_F(WaveOutTest, OpenRefusesBadFormatsAndArguments) {
  UseDummyDriver();
  for (const FormatCase& test_case : BAD_FORMATS) {
    WAVEFORMATEX format = Stereo16();
    test_case.spoil(&format);
    HWAVEOUT handle = nullptr;
    EXPECT_EQ(waveOutOpen(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT)
        << test_case.name;
  }
  WAVEFORMATEX format = Stereo16();
  HWAVEOUT handle = nullptr;
  EXPECT_EQ(waveOutOpen(&handle, WAVE_MAPPER, nullptr, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutOpen(&handle, 3, &format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  // Completion is only ever seen in the header's flags here.
  EXPECT_EQ(waveOutOpen(&handle, WAVE_MAPPER, &format, 0, 0, 0x00030000), MMSYSERR_INVALPARAM);
}

TEST_F(WaveOutTest, OpenFailsWithAnErrorCodeWhenThereIsNoDevice) {
  struct NoDevice {
    const char* name;
    const char* driver;
    const char* recording;
    MMRESULT expected;
  };
  const NoDevice cases[] = {
      {"no such audio driver", "no-such-driver", nullptr, MMSYSERR_NODRIVER},
      {"a device that cannot open", "disk", "/nonexistent-directory/recording.raw",
       MMSYSERR_BADDEVICEID},
  };
  WAVEFORMATEX format = Stereo16();
  for (const NoDevice& test_case : cases) {
    setenv("SDL_AUDIODRIVER", test_case.driver, 1);
    if (test_case.recording != nullptr) setenv("SDL_DISKAUDIOFILE", test_case.recording, 1);
    HWAVEOUT handle = nullptr;
    EXPECT_EQ(waveOutOpen(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), test_case.expected)
        << test_case.name;
  }
  // The failures leave SDL's audio as they found it: a device opens afterwards.
  UseDummyDriver();
  Open();
}

// No sound server and no card: wave-out finds no device, SDL's last resort
// being ALSA, whose library prints a dozen lines of its own on stderr unless
// told not to. The program's stderr holds only its own lines.
TEST_F(WaveOutTest, WithoutASoundServerAlsaSaysNothingOnStderr) {
  char folder[] = "/tmp/snowfield-no-server-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string config = std::string(folder) + "/client.conf";
  FILE* file = fopen(config.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("autospawn = no\n", file);  // libpulse must not start a server of its own
  fclose(file);
  setenv("PULSE_CLIENTCONFIG", config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder, 1);
  setenv("PULSE_SERVER", (std::string("unix:") + folder + "/none").c_str(), 1);
  // From a desktop terminal these could still lead SDL's PipeWire driver to
  // the user's server.
  unsetenv("PIPEWIRE_RUNTIME_DIR");
  unsetenv("PIPEWIRE_REMOTE");
  unsetenv("SDL_AUDIODRIVER");
  WAVEFORMATEX format = Stereo16();
  testing::internal::CaptureStderr();
  MMRESULT opened = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  std::string said = testing::internal::GetCapturedStderr();
  if (opened != MMSYSERR_NOERROR) device = nullptr;
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  remove(config.c_str());
  rmdir(folder);
  unsetenv("PULSE_SERVER");
  UseDummyDriver();
}

}  // namespace
