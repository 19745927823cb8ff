// winmm_probe.exe: plays a known ramp through winmm the way the intro's
// output ring does (one looping header of 88400 frames, blocks of 884, the
// play position read every 5 ms on a time-critical thread) and logs every
// position it reads, so that a recording of the sink shows what the device
// did with the ring. Windows program (the Wine test runs it); kernel32, winmm.
//
//   winmm_probe.exe MODE SECONDS LOG [OPEN_DELAY_MS WRITE_DELAY_MS]
//     loop    the ring is written once and never refilled
//     refill  every block the position has left behind is refilled with the
//             ramp's next frames, as the intro refills its blocks
// The delays wait before waveOutOpen and between it and the write (the
// intro pre-fills its ring there). Frame n of the stream holds n (low half
// left, high half right), so a recording of refill mode is 1, 2, 3, ... when
// nothing is lost. The log has one line per poll: the Unix time in
// microseconds, the position in bytes and the blocks refilled then.
#include <windows.h>
#include <mmsystem.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr int32_t RATE = 44100;
constexpr int32_t BLOCK_FRAMES = 884;
constexpr int32_t BLOCK_COUNT = 100;
constexpr int32_t RING_FRAMES = BLOCK_FRAMES * BLOCK_COUNT;
constexpr DWORD POLL_MS = 5;
constexpr int32_t MAX_POLLS = 200 * 120;  // two minutes of polls

struct Poll {
  int64_t unix_us;
  DWORD position_bytes;
  int32_t refilled_blocks;
};

uint32_t* ring = nullptr;
Poll* polls = nullptr;
int32_t poll_count = 0;
HWAVEOUT device = nullptr;
bool refill = false;
DWORD run_ms = 0;

int64_t UnixMicroseconds() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10) - 11644473600LL * 1000000;  // from 1601 to 1970
}

void FillBlock(int32_t block, int64_t pass) {
  int64_t first = pass * RING_FRAMES + static_cast<int64_t>(block) * BLOCK_FRAMES;
  for (int32_t i = 0; i < BLOCK_FRAMES; ++i) {
    ring[block * BLOCK_FRAMES + i] = static_cast<uint32_t>(first + i);
  }
}

// The intro's player loop, with the ramp in place of the song.
DWORD WINAPI Player(LPVOID) {
  int32_t write_block = 0;
  int64_t pass = 1;  // the next fill of block 0 is its second pass
  uint64_t played_bytes = 0;
  DWORD last_bytes = 0;
  DWORD started = GetTickCount();
  while (GetTickCount() - started < run_ms && poll_count < MAX_POLLS) {
    MMTIME time = {};
    time.wType = TIME_BYTES;
    waveOutGetPosition(device, &time, sizeof(time));
    played_bytes += static_cast<DWORD>(time.u.cb - last_bytes);
    last_bytes = time.u.cb;
    int32_t heard = static_cast<int32_t>((played_bytes / 4) % RING_FRAMES) / BLOCK_FRAMES;
    int32_t refilled = 0;
    while (refill && write_block != heard) {
      FillBlock(write_block, pass);
      ++refilled;
      if (++write_block == BLOCK_COUNT) {
        write_block = 0;
        ++pass;
      }
    }
    polls[poll_count++] = {UnixMicroseconds(), time.u.cb, refilled};
    Sleep(POLL_MS);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc != 4 && argc != 6) || (strcmp(argv[1], "loop") != 0 && strcmp(argv[1], "refill") != 0)) {
    fprintf(stderr, "usage: winmm_probe.exe loop|refill SECONDS LOG [OPEN_DELAY_MS WRITE_DELAY_MS]\n");
    return 2;
  }
  refill = strcmp(argv[1], "refill") == 0;
  run_ms = static_cast<DWORD>(atoi(argv[2])) * 1000;
  ring = static_cast<uint32_t*>(GlobalAlloc(GMEM_ZEROINIT, RING_FRAMES * 4));
  polls = static_cast<Poll*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(Poll) * MAX_POLLS));
  if (ring == nullptr || polls == nullptr) return 2;
  for (int32_t block = 0; block < BLOCK_COUNT; ++block) FillBlock(block, 0);
  DWORD open_delay_ms = argc == 6 ? static_cast<DWORD>(atoi(argv[4])) : 0;
  DWORD write_delay_ms = argc == 6 ? static_cast<DWORD>(atoi(argv[5])) : 0;
  Sleep(open_delay_ms);

  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = RATE;
  format.nAvgBytesPerSec = RATE * 4;
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  MMRESULT opened = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  if (opened != MMSYSERR_NOERROR) {
    printf("waveOutOpen failed: %u\n", opened);
    return 1;
  }
  WAVEHDR header = {};
  header.lpData = reinterpret_cast<LPSTR>(ring);
  header.dwBufferLength = RING_FRAMES * 4;
  header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  header.dwLoops = 0xFFFFFFFF;
  waveOutPrepareHeader(device, &header, sizeof(header));
  Sleep(write_delay_ms);
  int64_t written_us = UnixMicroseconds();
  waveOutWrite(device, &header, sizeof(header));

  HANDLE thread = CreateThread(nullptr, 0, Player, nullptr, 0, nullptr);
  if (thread == nullptr) return 2;
  SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  waveOutReset(device);
  waveOutUnprepareHeader(device, &header, sizeof(header));
  waveOutClose(device);

  FILE* log = fopen(argv[3], "w");
  if (log == nullptr) return 2;
  fprintf(log, "# written at unix_us %lld\n", static_cast<long long>(written_us));
  for (int32_t i = 0; i < poll_count; ++i) {
    fprintf(log, "%lld %lu %d\n", static_cast<long long>(polls[i].unix_us),
            static_cast<unsigned long>(polls[i].position_bytes), polls[i].refilled_blocks);
  }
  fclose(log);

  // What the position did against the wall clock: its largest step between
  // two polls, and how far it ended from the time that passed.
  int64_t largest_step_us = 0;
  int32_t largest_at = 0;
  for (int32_t i = 1; i < poll_count; ++i) {
    int64_t step = static_cast<int64_t>(static_cast<DWORD>(polls[i].position_bytes - polls[i - 1].position_bytes)) /
                   4 * 1000000 / RATE;
    int64_t wall = polls[i].unix_us - polls[i - 1].unix_us;
    if (step - wall > largest_step_us) {
      largest_step_us = step - wall;
      largest_at = i;
    }
  }
  if (poll_count > 0) {
    const Poll& last = polls[poll_count - 1];
    printf("winmm_probe %s: %d polls; position %lu bytes (%.3f s) at %.3f s after the write\n", argv[1], poll_count,
           static_cast<unsigned long>(last.position_bytes), last.position_bytes / 4.0 / RATE,
           (last.unix_us - written_us) / 1e6);
    printf("winmm_probe %s: largest position step beyond the wall clock %.1f ms, at poll %d (%.3f s)\n", argv[1],
           largest_step_us / 1000.0, largest_at, (polls[largest_at].unix_us - written_us) / 1e6);
  }
  return 0;
}
