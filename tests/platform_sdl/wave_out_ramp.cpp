// Plays pcm_blocks' ramp (frame n holds n) through the SDL wave-out for a
// while, keeping half a second queued, and logs the play position as it goes:
// one line "unix_us position_bytes 0" every 2 ms. Recorded from the sound
// server's sink, the ramp says which frame was heard when, so pcm_blocks
// offset can tell how far the position runs ahead of the ear.
// With RESET_AT, the output is reset that many seconds in (a line "# reset
// UNIX_US" marks it) and the ramp written again from where it was; the
// position then counts from 0 again. With "dry STOP_AT", no header is written
// after STOP_AT seconds, so the stream runs dry; the last line is then
// "# written BYTES", all that was handed over, which the position must reach.
// Usage: wave_out_ramp POSITIONS.txt SECONDS [RESET_AT | dry STOP_AT]
// Test helper, one thread (SDL's audio thread plays the device).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "shell/platform/platform.h"
#include "tests/support/pcm_blocks/pcm_blocks.h"

namespace {

constexpr int RATE = 44100;
constexpr int BLOCK_FRAMES = 2205;  // 50 ms
constexpr int BLOCKS = 10;  // half a second queued
constexpr UINT HEADER_SIZE = sizeof(WAVEHDR);

int64_t UnixMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
  bool dry = argc == 5 && strcmp(argv[3], "dry") == 0;
  if ((argc != 3 && argc != 4 && !dry) || atoi(argv[2]) <= 0) {
    fprintf(stderr, "usage: wave_out_ramp POSITIONS.txt SECONDS [RESET_AT | dry STOP_AT]\n");
    return 2;
  }
  FILE* log = fopen(argv[1], "w");
  if (log == nullptr) {
    fprintf(stderr, "wave_out_ramp: cannot write %s\n", argv[1]);
    return 2;
  }
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = RATE;
  format.nAvgBytesPerSec = RATE * 4;
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  HWAVEOUT device = nullptr;
  MMRESULT opened = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  if (opened != MMSYSERR_NOERROR) {
    fprintf(stderr, "wave_out_ramp: waveOutOpen failed (%u)\n", opened);
    return 1;
  }
  std::vector<uint32_t> frames(static_cast<size_t>(BLOCK_FRAMES) * BLOCKS);
  WAVEHDR headers[BLOCKS] = {};
  int64_t next_frame = 0;
  auto fill = [&](int i) {
    uint32_t* block = frames.data() + static_cast<size_t>(i) * BLOCK_FRAMES;
    for (int f = 0; f < BLOCK_FRAMES; ++f) block[f] = RampFrame(next_frame++);
    headers[i].lpData = reinterpret_cast<LPSTR>(block);
    headers[i].dwBufferLength = BLOCK_FRAMES * 4;
    headers[i].dwFlags = 0;
    waveOutPrepareHeader(device, &headers[i], HEADER_SIZE);
    waveOutWrite(device, &headers[i], HEADER_SIZE);
  };
  for (int i = 0; i < BLOCKS; ++i) fill(i);
  int64_t start_us = UnixMicroseconds();
  int64_t end_us = start_us + static_cast<int64_t>(atoi(argv[2])) * 1000000;
  int64_t reset_us = argc == 4 ? start_us + static_cast<int64_t>(atof(argv[3]) * 1e6) : -1;
  int64_t dry_us = dry ? start_us + static_cast<int64_t>(atof(argv[4]) * 1e6) : -1;
  while (UnixMicroseconds() < end_us) {
    if (reset_us >= 0 && UnixMicroseconds() >= reset_us) {
      reset_us = -1;
      waveOutReset(device);
      fprintf(log, "# reset %lld\n", static_cast<long long>(UnixMicroseconds()));
      for (int i = 0; i < BLOCKS; ++i) {
        waveOutUnprepareHeader(device, &headers[i], HEADER_SIZE);
        fill(i);
      }
    }
    for (int i = 0; i < BLOCKS && (dry_us < 0 || UnixMicroseconds() < dry_us); ++i) {
      if ((headers[i].dwFlags & WHDR_DONE) != 0) {
        waveOutUnprepareHeader(device, &headers[i], HEADER_SIZE);
        fill(i);
      }
    }
    MMTIME time = {};
    time.wType = TIME_BYTES;
    waveOutGetPosition(device, &time, sizeof(time));
    fprintf(log, "%lld %lu 0\n", static_cast<long long>(UnixMicroseconds()),
            static_cast<unsigned long>(time.u.cb));
    Sleep(2);
  }
  if (dry) fprintf(log, "# written %lld\n", static_cast<long long>(next_frame * 4));
  waveOutReset(device);
  for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, HEADER_SIZE);
  waveOutClose(device);
  return fclose(log) == 0 ? 0 : 1;
}
