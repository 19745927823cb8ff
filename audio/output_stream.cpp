// The output ring and its player thread: StartPlayback pre-fills the ring on
// the main thread, the time-critical player thread refills every block the
// device has left behind, StopPlayback ends it all. Depends on the mixing
// loop, the stream callback registry and the platform's wave-out and threads.
#include "audio/output_stream.h"

#include <string.h>

#include "audio/mix_loop.h"
#include "audio/mixer.h"
#include "audio/output_settings.h"
#include "replayer/module.h"
#include "replayer/stream_handle.h"

// Shared with the player thread; initial values as at load.
std::atomic<uint8_t> stop_requested{0};
std::atomic<uint8_t> mixing_busy{0};
std::atomic<uint8_t> player_finished{1};
std::atomic<int32_t> sync_index{0};
std::atomic<uint8_t> sound_heard{0};
SyncEntry* sync_entries = nullptr;

Module* playing_module = nullptr;
int32_t write_block = 0;

namespace {

constexpr DWORD PLAYER_POLL_MS = 5;
constexpr DWORD STOP_POLL_MS = 10;
constexpr int32_t BYTES_PER_FRAME = 4;
constexpr DWORD LOOP_FOREVER = 0xFFFFFFFF;

// Owned by start and stop on the main thread; the player thread reads them
// (and writes the buffers' contents) only while it runs.
int16_t* ring_buffer = nullptr;
WAVEHDR ring_header = {};
bool ring_header_prepared = false;
void* mix_allocation = nullptr;
float* mix_buffer = nullptr;  // 16-byte aligned inside mix_allocation
HANDLE player_thread = nullptr;
HWAVEOUT wave_device = nullptr;

// The device's 32-bit byte position widened past its wrap: the last value
// read and the bytes played in all. Player thread while it runs.
DWORD last_device_bytes = 0;
uint64_t played_bytes = 0;
constexpr DWORD LARGEST_STEP_FORWARD = 0x80000000;

int32_t HeardBlock() {
  MMTIME time = {};
  time.wType = TIME_BYTES;
  waveOutGetPosition(wave_device, &time, sizeof(time));
  // Unsigned difference: correct across the device's wrap at 2^32 bytes. A
  // difference above 2^31 is the device stepping back, not 4 GB played: the
  // heard position holds (it never goes back) and the steps that follow
  // count from the new device position.
  const DWORD step = static_cast<DWORD>(time.u.cb - last_device_bytes);
  if (step <= LARGEST_STEP_FORWARD) played_bytes += step;
  last_device_bytes = time.u.cb;
  uint64_t frames_played = played_bytes / BYTES_PER_FRAME;
  return static_cast<int32_t>(frames_played % static_cast<uint64_t>(ring_frames)) / block_frames;
}

// Half-started state (a device that failed to open) keeps its zeroed sync
// table, so the queries read 0 until the next stop.
bool FailStart(Module* module) {
  StopPlayback(module);
  return false;
}

}  // namespace

bool StartPlayback(Module* module) { return StartPlaybackAt(module, 0); }

bool StartPlaybackAt(Module* module, int32_t start_order) {
  if (module == nullptr) return false;
  StopPlayback(module);
  if (!StreamCallbacksRegistered()) return false;

  ResetPlayback(module);
  MoveToStartOrder(module, start_order);
  playing_module = module;
  int32_t block_count = RingBlockCount();
  sync_entries = static_cast<SyncEntry*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(SyncEntry) * static_cast<SIZE_T>(block_count)));
  if (sync_entries == nullptr) return FailStart(module);

  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<DWORD>(output_rate);
  format.nAvgBytesPerSec = static_cast<DWORD>(output_rate) * BYTES_PER_FRAME;
  format.nBlockAlign = BYTES_PER_FRAME;
  format.wBitsPerSample = 16;
  format.cbSize = 0;
  if (waveOutOpen(&wave_device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    wave_device = nullptr;
    return false;
  }

  // Buffers that cannot be had end the start through the one cleanup path.
  SIZE_T ring_bytes = static_cast<SIZE_T>(ring_frames) * BYTES_PER_FRAME;
  ring_buffer = static_cast<int16_t*>(GlobalAlloc(GMEM_ZEROINIT, ring_bytes));
  if (ring_buffer == nullptr) return FailStart(module);
  memset(&ring_header, 0, sizeof(ring_header));
  ring_header.lpData = reinterpret_cast<LPSTR>(ring_buffer);
  ring_header.dwBufferLength = static_cast<DWORD>(ring_bytes);
  ring_header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  ring_header.dwLoops = LOOP_FOREVER;
  waveOutPrepareHeader(wave_device, &ring_header, sizeof(ring_header));
  ring_header_prepared = true;

  mix_allocation = GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(ring_frames) * 8 + 256);
  if (mix_allocation == nullptr) return FailStart(module);
  uintptr_t address = reinterpret_cast<uintptr_t>(mix_allocation);
  mix_buffer = reinterpret_cast<float*>((address + 15) & ~static_cast<uintptr_t>(15));

  // The first two seconds of the song, mixed here before the thread exists.
  do {
    FillNextBlock();
  } while (write_block != 0);

  last_device_bytes = 0;
  played_bytes = 0;
  sound_heard.store(0, std::memory_order_release);
  waveOutWrite(wave_device, &ring_header, sizeof(ring_header));
  stop_requested.store(0, std::memory_order_release);
  // player_finished goes to 0 here rather than in the thread's first line,
  // so a stop that comes before the thread has run still waits for it.
  player_finished.store(0, std::memory_order_release);
  player_thread = CreateThread(nullptr, 0, PlayerThread, nullptr, 0, nullptr);
  if (player_thread == nullptr) {
    player_finished.store(1, std::memory_order_release);
    return FailStart(module);
  }
  SetThreadPriority(player_thread, THREAD_PRIORITY_TIME_CRITICAL);
  return true;
}

void FillNextBlock() {
  Module* module = playing_module;
  int32_t first = write_block * block_frames;
  float* block = mix_buffer + 2 * first;
  memset(block, 0, static_cast<size_t>(block_frames) * 2 * sizeof(float));
  MixModuleFrames(module, block, block_frames);

  // The queries read entries without a lock; atomic stores keep that defined.
  // Release stores, so a query whose acquire load sees one of them also sees
  // the sync_index store before it and knows to read again.
  SyncEntry* entry = &sync_entries[write_block];
  std::atomic_ref<int32_t>(entry->elapsed_ms).store(module->elapsed_ms, std::memory_order_release);
  std::atomic_ref<uint8_t>(entry->row).store(static_cast<uint8_t>(module->row), std::memory_order_release);
  std::atomic_ref<uint8_t>(entry->order).store(static_cast<uint8_t>(module->order), std::memory_order_release);

  ConvertToPcm16(ring_buffer + 2 * first, block, block_frames);
  write_block += 1;
  if (write_block == RingBlockCount()) write_block = 0;
}

DWORD WINAPI PlayerThread(LPVOID) {
  player_finished.store(0, std::memory_order_release);
  int32_t block_count = RingBlockCount();
  while (stop_requested.load(std::memory_order_acquire) == 0) {
    int32_t heard = HeardBlock();
    if (played_bytes > 0) sound_heard.store(1, std::memory_order_release);
    while (write_block != heard) {
      mixing_busy.store(1, std::memory_order_release);
      // The heard entry moves on before the block behind it is rewritten.
      int32_t next = sync_index.load(std::memory_order_relaxed) + 1;
      sync_index.store(next == block_count ? 0 : next, std::memory_order_release);
      FillNextBlock();
      mixing_busy.store(0, std::memory_order_release);
    }
    Sleep(PLAYER_POLL_MS);
  }
  player_finished.store(1, std::memory_order_release);
  return 0;
}

bool StopPlayback(Module* module) {
  if (module == nullptr) return false;
  stop_requested.store(1, std::memory_order_release);
  while (mixing_busy.load(std::memory_order_acquire) != 0) {
  }
  if (player_thread != nullptr) {
    while (player_finished.load(std::memory_order_acquire) == 0) Sleep(STOP_POLL_MS);
    // Closing the handle also joins the thread.
    CloseHandle(player_thread);
    player_thread = nullptr;
  }
  if (mix_allocation != nullptr) GlobalFree(mix_allocation);
  mix_allocation = nullptr;
  mix_buffer = nullptr;
  if (ring_buffer != nullptr) {
    waveOutReset(wave_device);
    if (ring_header_prepared) waveOutUnprepareHeader(wave_device, &ring_header, sizeof(ring_header));
    GlobalFree(ring_buffer);
    ring_buffer = nullptr;
  }
  ring_header_prepared = false;
  memset(&ring_header, 0, sizeof(ring_header));
  playing_module = nullptr;
  if (sync_entries != nullptr) GlobalFree(sync_entries);
  sync_entries = nullptr;
  if (wave_device != nullptr) waveOutClose(wave_device);
  wave_device = nullptr;
  write_block = 0;
  sync_index.store(0, std::memory_order_release);
  sound_heard.store(0, std::memory_order_release);
  return true;
}
