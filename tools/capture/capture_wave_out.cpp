// waveOut* over the video clock. The play position is published by the main
// thread between frames and read by the player thread; the bytes it passes
// are copied from the program's ring into the audio track before the thread
// may mix anew over them. Main thread and player thread; depends on the
// capture run, the WAV writer and the C++ thread library.
#include "tools/capture/capture_wave_out.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tools/capture/capture_run.h"
#include "tools/capture/wav_file.h"

struct HWAVEOUT__ {
  bool open;
};

namespace {

constexpr int BYTES_PER_FRAME = 4;
constexpr int16_t SILENCE[2 * 1024] = {};
// A frame's refill is a few blocks of mixing; far longer means the player
// thread is gone.
constexpr auto PLAYER_TIMEOUT = std::chrono::seconds(30);

HWAVEOUT__ device = {};

// Main thread only.
const WAVEHDR* playing_header = nullptr;  // the looping ring, while it plays
int64_t start_frame = -1;  // video frame during which the ring started
uint64_t recorded_bytes = 0;  // ring bytes taken into the track so far

// Shared with the player thread, under `lock`.
std::mutex lock;
std::condition_variable changed;
uint32_t published_bytes = 0;  // the play position the device reports
uint64_t generation = 0;  // counts publications
uint64_t polled_generation = 0;  // generation at the thread's last poll
int polls_of_generation = 0;  // polls that saw polled_generation
std::thread::id poller;  // the thread that reads the position

bool AppendSilence(int64_t frames) {
  while (frames > 0) {
    int64_t n = frames < 1024 ? frames : 1024;
    if (!AppendWavFrames(capture_run.audio, SILENCE, n)) return false;
    frames -= n;
  }
  return true;
}

// The ring's bytes [recorded_bytes, recorded_bytes + bytes), wrapping at its end.
bool AppendRing(uint64_t bytes) {
  const uint64_t ring_bytes = playing_header->dwBufferLength;
  const uint8_t* ring = reinterpret_cast<const uint8_t*>(playing_header->lpData);
  while (bytes > 0) {
    uint64_t at = recorded_bytes % ring_bytes;
    uint64_t n = ring_bytes - at < bytes ? ring_bytes - at : bytes;
    if (!AppendWavFrames(capture_run.audio, reinterpret_cast<const int16_t*>(ring + at),
                         static_cast<int64_t>(n / BYTES_PER_FRAME))) {
      return false;
    }
    recorded_bytes += n;
    bytes -= n;
  }
  return true;
}

}  // namespace

int64_t CaptureAudioStartFrame() { return start_frame; }

bool AdvanceCaptureAudio(int64_t next_frame, bool wait) {
  const int fps = capture_run.fps;
  const int64_t frames =
      AudioFramesAtVideoFrame(next_frame, fps) - AudioFramesAtVideoFrame(next_frame - 1, fps);
  if (playing_header == nullptr) {
    if (AppendSilence(frames)) return true;
    FailCapture("cannot write the sound track");
    return false;
  }
  // The device has played from the ring's start at start_frame; a frame's
  // share is far less than the ring, so nothing here has been refilled yet.
  const uint64_t target = static_cast<uint64_t>(AudioFramesAtVideoFrame(next_frame, fps) -
                                                AudioFramesAtVideoFrame(start_frame, fps)) *
                          BYTES_PER_FRAME;
  if (!AppendRing(target - recorded_bytes)) {
    FailCapture("cannot write the sound track");
    return false;
  }
  std::unique_lock<std::mutex> guard(lock);
  published_bytes = static_cast<uint32_t>(target);  // the device's 32-bit count
  generation += 1;
  changed.notify_all();
  if (!wait) return true;
  // Two polls of the new position: the first refills up to it, the second
  // comes only after that refill has finished.
  bool caught_up = changed.wait_for(guard, PLAYER_TIMEOUT, [] {
    return polled_generation == generation && polls_of_generation >= 2;
  });
  if (caught_up) return true;
  guard.unlock();
  FailCapture("the intro's player thread stopped following the play position");
  return false;
}

void CaptureSleep(DWORD milliseconds) {
  std::unique_lock<std::mutex> guard(lock);
  if (std::this_thread::get_id() != poller) {
    guard.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds < 1 ? milliseconds : 1));
    return;
  }
  if (polled_generation == generation && polls_of_generation < 2) return;
  const uint64_t seen = generation;
  changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                   [seen] { return generation != seen; });
}

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR, DWORD) {
  if (out == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  if (device.open) return MMSYSERR_ALLOCATED;
  // The track is 44100 Hz 16-bit stereo: any other format could not join it.
  if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels != 2 ||
      format->nSamplesPerSec != CAPTURE_AUDIO_RATE || format->wBitsPerSample != 16) {
    return WAVERR_BADFORMAT;
  }
  device.open = true;
  *out = &device;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT) {
  if (handle != &device || header == nullptr) return MMSYSERR_INVALHANDLE;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT) {
  if (handle != &device || header == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == playing_header) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

// The one looping buffer plays from its start at the current video frame.
MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT) {
  if (handle != &device || header == nullptr) return MMSYSERR_INVALHANDLE;
  if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  if (playing_header != nullptr || header->dwBufferLength < BYTES_PER_FRAME) {
    return MMSYSERR_ERROR;
  }
  std::lock_guard<std::mutex> guard(lock);
  playing_header = header;
  header->dwFlags |= WHDR_INQUEUE;
  start_frame = capture_run.frames_presented;
  recorded_bytes = 0;
  published_bytes = 0;
  generation += 1;
  polled_generation = 0;
  polls_of_generation = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT) {
  if (handle != &device || time == nullptr) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> guard(lock);
  poller = std::this_thread::get_id();
  if (polled_generation == generation) {
    polls_of_generation += 1;
  } else {
    polled_generation = generation;
    polls_of_generation = 1;
  }
  changed.notify_all();
  if (time->wType == TIME_BYTES) {
    time->u.cb = published_bytes;
  } else {
    time->wType = TIME_SAMPLES;
    time->u.sample = published_bytes / BYTES_PER_FRAME;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
  if (handle != &device) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> guard(lock);
  if (playing_header != nullptr) {
    WAVEHDR* header = const_cast<WAVEHDR*>(playing_header);
    header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
  }
  playing_header = nullptr;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
  if (handle != &device) return MMSYSERR_INVALHANDLE;
  if (playing_header != nullptr) return WAVERR_STILLPLAYING;
  device.open = false;
  return MMSYSERR_NOERROR;
}
