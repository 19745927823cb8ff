// Wave-out over the intro's own PulseAudio stream where a PulseAudio server
// answers (PulseAudio, or PipeWire's pipewire-pulse; pulse_stream.h), else over
// an SDL audio device (never SDL's own PulseAudio driver while the stream is
// wanted: one way to each server). Written headers queue up
// (common/wave_queue.h) and the output's thread copies them out in order.
// The position counts what has reached the listener: on the stream, what was
// handed over less what the stream's timing says it still holds; on an SDL
// device, what was handed over less the device buffer, as of the last
// callback, moved on by the clock since then. When the server goes away or
// stops answering, the position goes on by the wall clock from the last one
// heard while the queue is played out at that pace, a thread tries again
// every RETRY_EVERY_MS, and whatever answers (the server again, or SDL's
// device) plays on from the byte the queue is at. stderr says once what
// happened and which clock is in use.
// waveOutOpen opens the output corked or paused, so that the first write
// only has to start it; a reset stops it again and waveOutClose closes it.
// Any thread may call these; the callbacks run on SDL's audio thread or
// libpulse's; the retry on a thread of its own. Depends on SDL2 (and
// libpulse, loaded at run time).
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <string>

#include "shell/platform/common/record_table.h"
#include "shell/platform/common/wave_position.h"
#include "shell/platform/common/wave_queue.h"
#include "shell/platform/platform.h"
#include "shell/platform/sdl/pulse_stream.h"
#include "shell/platform/sdl/wave_clock.h"

namespace {

constexpr int MAX_WAVE_DEVICES = 4;
constexpr Uint16 DEVICE_BUFFER_FRAMES = 1024;
constexpr int CLOCK_READ_TRIES = 1000;
// Between two tries for an output after the last one went away.
constexpr uint32_t RETRY_EVERY_MS = 250;

}  // namespace

// Locks, taken in this order: `output_lock` (callers and the retry thread),
// then the output's own (libpulse's loop lock, SDL's device lock), then
// `queue_lock` (also libpulse's and SDL's audio threads).
struct HWAVEOUT__ {
  bool in_use;
  WAVEFORMATEX format;
  uint32_t bytes_per_second;
  std::mutex output_lock;
  std::mutex queue_lock;
  WaveQueue queue;  // under queue_lock
  WaveClock clock;  // written by SDL's audio thread, read by anyone
  // The output, under output_lock: the intro's own stream, or an SDL
  // device, or neither while `lost` (the wall clock then runs the position).
  PulseStream* pulse_stream;
  SDL_AudioDeviceID device;
  Uint32 device_buffer_bytes;
  bool sdl_audio_started;  // SDL's audio subsystem is ours to quit
  bool started;  // a write since the open or the last reset
  bool lost;
  bool retrying;  // a retry thread runs for this open
  uint32_t generation;  // moves on at each close: a retry of before stops
  // The last position that moved and SDL's performance counter then, where
  // the wall clock goes on from while no output answers.
  uint64_t moved_bytes;
  uint64_t moved_counter;
};

namespace {

HWAVEOUT__ wave_devices[MAX_WAVE_DEVICES];
// SDL's audio subsystem is started and stopped here from the callers' and
// the retry thread.
std::mutex sdl_audio_lock;

HWAVEOUT__* LiveDevice(HWAVEOUT handle) { return LiveRecord(wave_devices, handle); }

// SDL's audio thread, or any thread while the device is paused under its lock;
// the queue's lock held.
void PublishClock(HWAVEOUT__& device, uint64_t counter) {
  WaveClock& clock = device.clock;
  clock.sequence.fetch_add(1, std::memory_order_acq_rel);
  const WaveQueue& queue = device.queue;
  clock.sound_bytes.store(queue.data_bytes, std::memory_order_release);
  clock.silence_since_sound.store(queue.silence_since_data, std::memory_order_release);
  clock.heard_at_callback.store(
      HeardBytes(queue.data_bytes, queue.silence_since_data, device.device_buffer_bytes),
      std::memory_order_release);
  clock.callback_counter.store(counter, std::memory_order_release);
  clock.sequence.fetch_add(1, std::memory_order_acq_rel);
}

// The clocks the position may use, each said on stderr the first time it is
// used (so a stream whose timing turns out to report nothing says so too).
enum HeardClock {
  CLOCK_STREAM_TIMING,
  CLOCK_STREAM_DRY,
  CLOCK_STREAM_BUFFER,
  CLOCK_SDL_BUFFER,
};

void SayClock(HeardClock kind, const char* detail) {
  static std::atomic<uint32_t> said{0};
  static const char* const WHAT[] = {
      "follows the timing of the intro's own stream on ",
      "counts all of the sound handed over as heard: the intro's stream ran dry on ",
      "is the fill of the intro's stream's buffer (the server reports no latency) on ",
      "is SDL's device buffer measure, SDL driver ",
  };
  uint32_t bit = 1u << kind;
  if ((said.fetch_or(bit, std::memory_order_acq_rel) & bit) != 0) return;
  fprintf(stderr, "snowfield: sound: the heard position %s%s\n", WHAT[kind],
          detail != nullptr ? detail : "?");
}

// The position handed out: `heard` in whole frames, capped at the sound,
// kept from going back. A position that moves is where the wall clock would
// go on from (`live`: not the wall clock's own).
uint64_t ReportHeard(HWAVEOUT__& device, int64_t heard, uint64_t sound_bytes, uint64_t counter,
                     bool live) {
  WaveClock& clock = device.clock;
  uint64_t reported = clock.reported_bytes.load(std::memory_order_acquire);
  uint64_t position = ReportedHeardBytes(heard, sound_bytes, reported, device.format.nBlockAlign);
  if (position != reported) clock.reported_bytes.store(position, std::memory_order_release);
  if (live && position > reported) {
    device.moved_bytes = position;
    device.moved_counter = counter;
  }
  return position;
}

void MoveClockOrigin(HWAVEOUT__& device, uint64_t bytes, uint64_t counter) {
  device.clock.reported_bytes.store(bytes, std::memory_order_release);
  device.moved_bytes = bytes;
  device.moved_counter = counter;
}

// With no output: the wall clock from the last position heard, and the
// queue played out to it (no further than it holds), under output_lock.
uint64_t WallClockBytesNow(HWAVEOUT__& device, uint64_t counter) {
  uint64_t elapsed = ElapsedBytes(device.moved_counter, counter, SDL_GetPerformanceFrequency(),
                                  device.bytes_per_second);
  uint64_t heard = WallClockHeardBytes(device.moved_bytes, elapsed);
  uint64_t sound_bytes = 0;
  {
    std::lock_guard<std::mutex> queue_lock(device.queue_lock);
    WaveQueue& queue = device.queue;
    while (heard > queue.data_bytes && queue.head != nullptr) {
      uint64_t behind = heard - queue.data_bytes;
      TakeWaveSound(queue, nullptr, behind > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(behind));
    }
    sound_bytes = queue.data_bytes;
  }
  return ReportHeard(device, static_cast<int64_t>(heard), sound_bytes, counter, false);
}

void CloseSdlDevice(HWAVEOUT__& device) {
  if (device.device != 0) SDL_CloseAudioDevice(device.device);
  device.device = 0;
  if (device.sdl_audio_started) {
    std::lock_guard<std::mutex> sdl_lock(sdl_audio_lock);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  device.sdl_audio_started = false;
}

int SDLCALL RetryOutput(void* argument);

// The output stopped playing: the wall clock takes the position from here,
// and a thread tries again. Under output_lock.
void LoseOutput(HWAVEOUT__& device, const char* what) {
  if (device.pulse_stream != nullptr) ClosePulseStream(device.pulse_stream);
  device.pulse_stream = nullptr;
  device.lost = true;
  fprintf(stderr,
          "snowfield: sound: %s; the heard position goes on by the wall clock from the last one "
          "heard, and the sound is tried again in the background\n",
          what);
  if (device.retrying) return;
  SDL_Thread* thread = SDL_CreateThread(RetryOutput, "wave-out retry", &device);
  if (thread == nullptr) return;
  device.retrying = true;
  // Nothing waits for it: a close meanwhile moves the generation on, and the
  // thread ends at its next look.
  SDL_DetachThread(thread);
}

uint64_t StreamHeardBytesNow(HWAVEOUT__& device, uint64_t counter) {
  PulseStream* stream = device.pulse_stream;
  LockPulseStream(stream);
  PulseLoss loss = PulseStreamLoss(stream);
  StreamClock source = STREAM_CLOCK_NONE;
  int64_t heard = loss == PULSE_ANSWERING ? PulseStreamHeardBytes(stream, &source) : -1;
  std::string server = PulseServerName(stream);
  UnlockPulseStream(stream);
  if (loss != PULSE_ANSWERING) {
    std::string what = "the sound server (" + server + ") " +
                       (loss == PULSE_CLOSED ? std::string("closed the intro's stream")
                                             : "stopped answering (no timing in " +
                                                   std::to_string(PULSE_SILENT_MS) + " ms)");
    LoseOutput(device, what.c_str());
    return WallClockBytesNow(device, counter);
  }
  if (source == STREAM_CLOCK_TIMING) SayClock(CLOCK_STREAM_TIMING, server.c_str());
  if (source == STREAM_CLOCK_DRY) SayClock(CLOCK_STREAM_DRY, server.c_str());
  if (source == STREAM_CLOCK_BUFFER) SayClock(CLOCK_STREAM_BUFFER, server.c_str());
  if (heard < 0) return device.clock.reported_bytes.load(std::memory_order_acquire);
  std::unique_lock<std::mutex> queue_lock(device.queue_lock);
  uint64_t sound_bytes = device.queue.data_bytes;
  queue_lock.unlock();
  return ReportHeard(device, heard, sound_bytes, counter, true);
}

// The position on an SDL device now: a consistent reading of the clock,
// smoothed. A callback that writes meanwhile is waited out a little, then the
// last position stands: the caller may run at a real-time priority above the
// audio thread, and on one core its spinning would keep that thread from ever
// finishing the write.
uint64_t SdlHeardBytesNow(HWAVEOUT__& device, uint64_t counter) {
  WaveClock& clock = device.clock;
  WaveClockReading reading = {};
  int tries = 0;
  while (!ReadWaveClock(clock, &reading)) {
    if (++tries == CLOCK_READ_TRIES) return clock.reported_bytes.load(std::memory_order_acquire);
  }
  // A paused device calls no more back; what it had is heard by now, and
  // the cap at the sound handed over keeps the clock from running past it.
  uint64_t elapsed = ElapsedBytes(reading.callback_counter, counter, SDL_GetPerformanceFrequency(),
                                  device.bytes_per_second);
  uint64_t heard = BufferHeardBytes(reading.heard_at_callback, elapsed, reading.sound_bytes);
  if (reading.sound_bytes > 0) SayClock(CLOCK_SDL_BUFFER, SDL_GetCurrentAudioDriver());
  return ReportHeard(device, static_cast<int64_t>(heard), reading.sound_bytes, counter, true);
}

uint64_t HeardBytesNow(HWAVEOUT__& device) {
  std::lock_guard<std::mutex> output_lock(device.output_lock);
  uint64_t counter = SDL_GetPerformanceCounter();
  if (device.pulse_stream != nullptr) return StreamHeardBytesNow(device, counter);
  if (device.lost) return WallClockBytesNow(device, counter);
  return SdlHeardBytesNow(device, counter);
}

void SDLCALL FeedDevice(void* user_data, Uint8* stream, int length) {
  HWAVEOUT__& device = *static_cast<HWAVEOUT__*>(user_data);
  std::lock_guard<std::mutex> queue_lock(device.queue_lock);
  Uint32 filled = TakeWaveSound(device.queue, stream, static_cast<Uint32>(length));
  Uint32 left = static_cast<Uint32>(length) - filled;
  if (left > 0) {
    memset(stream + filled, device.format.wBitsPerSample == 8 ? 0x80 : 0, left);
    device.queue.silence_since_data += left;
  }
  PublishClock(device, SDL_GetPerformanceCounter());
}

bool FormatSupported(const WAVEFORMATEX* format) {
  if (format->wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format->nChannels < 1 || format->nChannels > 2) return false;
  if (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) return false;
  if (format->nSamplesPerSec < 8000 || format->nSamplesPerSec > 192000) return false;
  return format->nBlockAlign == format->nChannels * format->wBitsPerSample / 8;
}

// ALSA's library prints its own complaints on stderr (a dozen "ALSA lib ...
// Unknown PCM default" lines where there is no card), where only the
// program's lines belong. Its error handler is set to one that says nothing,
// in the copy of the library that SDL's ALSA driver will find loaded; the
// library stays loaded for that. Without ALSA there is nothing to quiet.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static std::once_flag done;
  std::call_once(done, []() {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set_handler =
        reinterpret_cast<int (*)(ErrorHandler)>(dlsym(library, "snd_lib_error_set_handler"));
    if (set_handler != nullptr) set_handler(SilentAlsaError);
  });
}

// The drivers SDL may try when the own stream is wanted: those SDL_AUDIODRIVER
// names, or all that SDL has, less its PulseAudio driver (the own stream is
// the one way to that server) and the drivers that play nowhere unless named.
// After a server went away, less SDL's PipeWire driver too: it may be that
// server, and SDL waits on it with no deadline. Empty when none is left.
std::string FallbackDrivers(bool server_lost) {
  std::string list;
  auto add = [&list, server_lost](const std::string& name) {
    if (name.empty() || SDL_strcasecmp(name.c_str(), "pulseaudio") == 0 ||
        SDL_strcasecmp(name.c_str(), "pulse") == 0 ||
        (server_lost && SDL_strcasecmp(name.c_str(), "pipewire") == 0)) {
      return;
    }
    if (!list.empty()) list += ",";
    list += name;
  };
  const char* named = SDL_getenv("SDL_AUDIODRIVER");
  if (named != nullptr && named[0] != '\0') {
    std::string drivers = named;
    for (size_t start = 0; start <= drivers.size();) {
      size_t end = drivers.find(',', start);
      if (end == std::string::npos) end = drivers.size();
      add(drivers.substr(start, end - start));
      start = end + 1;
    }
    return list;
  }
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    const char* name = SDL_GetAudioDriver(i);
    if (name != nullptr && strcmp(name, "disk") != 0 && strcmp(name, "dummy") != 0) add(name);
  }
  return list;
}

enum SdlDrivers { SDL_ANY_DRIVER, SDL_NOT_PULSE, SDL_NOT_A_SERVER };

// An SDL device, paused, in the format waveOutOpen was given (SDL converts
// to whatever the hardware takes), that `device` will be fed by; SDL's audio
// subsystem stays started with it. MMSYSERR_NODRIVER when SDL's audio does
// not start, MMSYSERR_BADDEVICEID when it has no device to give. Touches no
// field of `device`.
MMRESULT OpenSdlOutput(HWAVEOUT__& device, SdlDrivers drivers, SDL_AudioDeviceID* id,
                       Uint32* buffer_bytes) {
  QuietAlsa();
  std::lock_guard<std::mutex> sdl_lock(sdl_audio_lock);
  if (drivers != SDL_ANY_DRIVER) {
    std::string names = FallbackDrivers(drivers == SDL_NOT_A_SERVER);
    if (names.empty()) return MMSYSERR_NODRIVER;
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, names.c_str(), SDL_HINT_OVERRIDE);
  }
  bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // Back to SDL_AUDIODRIVER for the next open.
  if (drivers != SDL_ANY_DRIVER) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!started) return MMSYSERR_NODRIVER;
  SDL_AudioSpec want = {};
  want.freq = static_cast<int>(device.format.nSamplesPerSec);
  want.format = device.format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(device.format.nChannels);
  want.samples = DEVICE_BUFFER_FRAMES;
  want.callback = FeedDevice;
  want.userdata = &device;
  SDL_AudioSpec have = {};
  // SDL opens a device paused; it stays so until the first write.
  *id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (*id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return MMSYSERR_BADDEVICEID;
  }
  *buffer_bytes = have.size;
  return MMSYSERR_NOERROR;
}

// Under output_lock, with a new output in `device` (stream or SDL device)
// that has not yet taken any sound: it plays on from where the wall clock
// is, the bytes the lost output held unheard given back to the queue.
void PlayOnThroughNewOutput(HWAVEOUT__& device, const char* through) {
  uint64_t counter = SDL_GetPerformanceCounter();
  uint64_t position = WallClockBytesNow(device, counter);
  {
    std::lock_guard<std::mutex> queue_lock(device.queue_lock);
    WaveQueue& queue = device.queue;
    while (queue.data_bytes > position) {
      uint64_t ahead = queue.data_bytes - position;
      uint32_t asked = ahead > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ahead);
      if (GiveBackWaveSound(queue, asked) == 0) break;
    }
    queue.silence_since_data = 0;
    position = queue.data_bytes < position ? position : queue.data_bytes;
    if (device.device != 0) PublishClock(device, counter);
  }
  MoveClockOrigin(device, position, counter);
  device.lost = false;
  if (device.pulse_stream != nullptr) {
    LockPulseStream(device.pulse_stream);
    AttachPulseStream(device.pulse_stream);
    if (device.started) StartPulseStream(device.pulse_stream);
    UnlockPulseStream(device.pulse_stream);
  } else if (device.started) {
    SDL_PauseAudioDevice(device.device, 0);
  }
  fprintf(stderr,
          "snowfield: sound: playing again through %s, from the block the queue holds now; the heard "
          "position follows it again\n",
          through);
}

// The retry thread: every RETRY_EVERY_MS the own stream (when wanted), then
// an SDL device, until one opens or the device is closed. Each try is made
// without output_lock (the stream's takes up to PULSE_DEADLINE_MS, SDL's
// has no deadline of its own), so the position and a close never wait for
// it.
int SDLCALL RetryOutput(void* argument) {
  HWAVEOUT__& device = *static_cast<HWAVEOUT__*>(argument);
  std::unique_lock<std::mutex> output_lock(device.output_lock);
  const uint32_t generation = device.generation;
  const WAVEFORMATEX format = device.format;
  const bool own_stream = PulseStreamWanted();
  for (;;) {
    output_lock.unlock();
    SDL_Delay(RETRY_EVERY_MS);
    bool timed_out = false;
    PulseStream* stream =
        own_stream ? OpenPulseStream(format, &device.queue, &device.queue_lock, &timed_out) : nullptr;
    SDL_AudioDeviceID id = 0;
    Uint32 buffer_bytes = 0;
    // A server that is there but does not answer is waited for: SDL's ALSA
    // driver may reach it through ALSA's own PulseAudio plugin, which waits
    // on it with no deadline, and would then be a second way to it.
    if (stream == nullptr && !timed_out &&
        OpenSdlOutput(device, own_stream ? SDL_NOT_A_SERVER : SDL_ANY_DRIVER, &id, &buffer_bytes) !=
            MMSYSERR_NOERROR) {
      id = 0;
    }
    output_lock.lock();
    if (device.generation != generation || !device.lost) {
      output_lock.unlock();
      ClosePulseStream(stream);
      if (id != 0) {
        SDL_CloseAudioDevice(id);
        std::lock_guard<std::mutex> sdl_lock(sdl_audio_lock);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
      return 0;
    }
    std::string through;
    if (stream != nullptr) {
      device.pulse_stream = stream;
      LockPulseStream(stream);
      through = std::string("the intro's own stream on ") + PulseServerName(stream);
      UnlockPulseStream(stream);
    } else if (id != 0) {
      device.device = id;
      device.device_buffer_bytes = buffer_bytes;
      device.sdl_audio_started = true;
      through = std::string("SDL's device, SDL driver ") + SDL_GetCurrentAudioDriver();
    } else {
      continue;
    }
    PlayOnThroughNewOutput(device, through.c_str());
    device.retrying = false;
    return 0;
  }
}

}  // namespace

const WAVEFORMATEX* LiveWaveFormat(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  return device != nullptr ? &device->format : nullptr;
}

uint64_t HeardWaveBytes(HWAVEOUT handle) { return HeardBytesNow(*LiveDevice(handle)); }

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR,
                     DWORD_PTR, DWORD flags) {
  MMRESULT checked = CheckWaveOpen(handle, device_id, format, flags);
  if (checked != MMSYSERR_NOERROR) return checked;
  if (!FormatSupported(format)) return WAVERR_BADFORMAT;
  HWAVEOUT__* device = FirstFreeRecord(wave_devices);
  if (device == nullptr) return MMSYSERR_ALLOCATED;
  std::lock_guard<std::mutex> output_lock(device->output_lock);
  device->format = *format;
  {
    std::lock_guard<std::mutex> queue_lock(device->queue_lock);
    device->queue = WaveQueue{};
    PublishClock(*device, SDL_GetPerformanceCounter());
  }
  device->started = false;
  device->lost = false;
  device->device = 0;
  device->device_buffer_bytes = 0;
  device->pulse_stream = nullptr;
  // The byte rate from the rate and the frame size: the format's own average
  // is not trusted (ReportPosition says why).
  device->bytes_per_second = format->nSamplesPerSec * format->nBlockAlign;
  MoveClockOrigin(*device, 0, SDL_GetPerformanceCounter());
  bool own_stream = PulseStreamWanted();
  if (own_stream) {
    device->pulse_stream =
        OpenPulseStream(device->format, &device->queue, &device->queue_lock, nullptr);
  }
  if (device->pulse_stream != nullptr) {
    LockPulseStream(device->pulse_stream);
    AttachPulseStream(device->pulse_stream);
    UnlockPulseStream(device->pulse_stream);
  } else {
    MMRESULT opened = OpenSdlOutput(*device, own_stream ? SDL_NOT_PULSE : SDL_ANY_DRIVER,
                                    &device->device, &device->device_buffer_bytes);
    if (opened != MMSYSERR_NOERROR) return opened;
    device->sdl_audio_started = true;
  }
  device->in_use = true;
  *handle = device;
  return MMSYSERR_NOERROR;
}

// While no output answers, the header is queued all the same: the wall clock
// plays it out (it is marked done in time) and the next output plays on
// through what is left of it.
MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  MMRESULT accepted = AcceptWaveHeader(handle, header, header_size);
  if (accepted != MMSYSERR_NOERROR) return accepted;
  HWAVEOUT__* device = LiveDevice(handle);
  std::lock_guard<std::mutex> output_lock(device->output_lock);
  {
    std::lock_guard<std::mutex> queue_lock(device->queue_lock);
    AppendWaveHeader(device->queue, header);
  }
  bool first = !device->started;
  device->started = true;
  if (device->pulse_stream != nullptr) {
    LockPulseStream(device->pulse_stream);
    StartPulseStream(device->pulse_stream);
    UnlockPulseStream(device->pulse_stream);
  } else if (device->device != 0 && first) {
    SDL_PauseAudioDevice(device->device, 0);
  } else if (device->lost && first) {
    // The wall clock starts with the sound, as an output would.
    MoveClockOrigin(*device, device->clock.reported_bytes.load(), SDL_GetPerformanceCounter());
  }
  return MMSYSERR_NOERROR;
}

// A new stream drops what the server held of the old one; its count, like
// the queue's, starts from 0. A stream that cannot be made again within the
// deadline is lost as one that went away is (the retry brings one back).
MMRESULT waveOutReset(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> output_lock(device->output_lock);
  device->started = false;
  uint64_t counter = SDL_GetPerformanceCounter();
  if (device->pulse_stream != nullptr) {
    LockPulseStream(device->pulse_stream);
    {
      std::lock_guard<std::mutex> queue_lock(device->queue_lock);
      ClearWaveQueue(device->queue);
    }
    bool restarted = RestartPulseStream(device->pulse_stream);
    MoveClockOrigin(*device, 0, counter);
    UnlockPulseStream(device->pulse_stream);
    if (!restarted) LoseOutput(*device, "the sound server did not answer in time for a new stream");
    return MMSYSERR_NOERROR;
  }
  if (device->device == 0) {
    std::lock_guard<std::mutex> queue_lock(device->queue_lock);
    ClearWaveQueue(device->queue);
    MoveClockOrigin(*device, 0, counter);
    return MMSYSERR_NOERROR;
  }
  // Not every SDL backend takes the device's lock to pause (PipeWire's
  // callback tests the pause flag before it locks), so the queue is taken
  // back under the lock itself: a callback under way finishes first, and one
  // that comes after finds nothing queued and plays silence.
  SDL_PauseAudioDevice(device->device, 1);
  SDL_LockAudioDevice(device->device);
  {
    std::lock_guard<std::mutex> queue_lock(device->queue_lock);
    ClearWaveQueue(device->queue);
    PublishClock(*device, counter);
  }
  MoveClockOrigin(*device, 0, counter);
  SDL_UnlockAudioDevice(device->device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> output_lock(device->output_lock);
  {
    std::lock_guard<std::mutex> queue_lock(device->queue_lock);
    if (device->queue.head != nullptr) return WAVERR_STILLPLAYING;
  }
  ++device->generation;
  device->retrying = false;
  ClosePulseStream(device->pulse_stream);
  device->pulse_stream = nullptr;
  CloseSdlDevice(*device);
  device->lost = false;
  device->in_use = false;
  return MMSYSERR_NOERROR;
}
