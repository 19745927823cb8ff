// The stream of pulse_stream.h over libpulse's threaded main loop, whose
// thread runs the callbacks; every other call holds the loop's lock, and a
// wait for the server gives it up in 1 ms steps until its deadline. libpulse's
// calls are declared here and looked up in libpulse.so.0. Caller's thread and
// libpulse's; depends on SDL2 and dlopen.
#include "shell/platform/sdl/pulse_stream.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

#include <atomic>

namespace {

// libpulse's own types, as far as these calls use them: opaque handles, the
// enumerations' values and the two records passed in.
struct PaThreadedMainloop;
struct PaMainloopApi;
struct PaContext;
struct PaStream;
struct PaOperation;

constexpr int PA_CONTEXT_READY = 4;
constexpr int PA_CONTEXT_FAILED = 5;
constexpr int PA_CONTEXT_TERMINATED = 6;
constexpr int PA_STREAM_READY = 2;
constexpr int PA_STREAM_FAILED = 3;
constexpr int PA_STREAM_TERMINATED = 4;
constexpr int PA_CONTEXT_NOAUTOSPAWN = 0x0001;
constexpr int PA_STREAM_START_CORKED = 0x0001;
constexpr int PA_STREAM_INTERPOLATE_TIMING = 0x0002;
constexpr int PA_STREAM_AUTO_TIMING_UPDATE = 0x0008;
constexpr int PA_STREAM_ADJUST_LATENCY = 0x2000;
constexpr int PA_SAMPLE_U8 = 0;
constexpr int PA_SAMPLE_S16LE = 3;
constexpr int PA_SEEK_RELATIVE = 0;
constexpr int PA_OPERATION_RUNNING = 0;
constexpr uint32_t PA_UNSET = 0xFFFFFFFF;

struct PaSampleFormat {
  int format;
  uint32_t rate;
  uint8_t channels;
};

struct PaBufferAttr {
  uint32_t maxlength;
  uint32_t tlength;
  uint32_t prebuf;
  uint32_t minreq;
  uint32_t fragsize;
};

// libpulse's timing record of a stream, as the server last reported it.
struct PaTimingInfo {
  struct timeval timestamp;
  int synchronized_clocks;
  uint64_t sink_usec;
  uint64_t source_usec;
  uint64_t transport_usec;
  int playing;
  int write_index_corrupt;
  int64_t write_index;
  int read_index_corrupt;
  int64_t read_index;
  uint64_t configured_sink_usec;
  uint64_t configured_source_usec;
  int64_t since_underrun;
};

// The head of libpulse's server record: the fields read here come first.
struct PaServerInfoHead {
  const char* user_name;
  const char* host_name;
  const char* server_version;
  const char* server_name;
};

using ContextNotify = void (*)(PaContext*, void*);
using StreamNotify = void (*)(PaStream*, void*);
using StreamRequest = void (*)(PaStream*, size_t, void*);
using ServerInfoCallback = void (*)(PaContext*, const PaServerInfoHead*, void*);
using StreamSuccess = void (*)(PaStream*, int, void*);

struct PulseCalls {
  bool loaded;
  PaThreadedMainloop* (*mainloop_new)();
  void (*mainloop_free)(PaThreadedMainloop*);
  int (*mainloop_start)(PaThreadedMainloop*);
  void (*mainloop_stop)(PaThreadedMainloop*);
  void (*mainloop_lock)(PaThreadedMainloop*);
  void (*mainloop_unlock)(PaThreadedMainloop*);
  void (*mainloop_wait)(PaThreadedMainloop*);
  void (*mainloop_signal)(PaThreadedMainloop*, int);
  PaMainloopApi* (*mainloop_get_api)(PaThreadedMainloop*);
  PaContext* (*context_new)(PaMainloopApi*, const char*);
  void (*context_set_state_callback)(PaContext*, ContextNotify, void*);
  int (*context_connect)(PaContext*, const char*, int, const void*);
  int (*context_get_state)(PaContext*);
  void (*context_disconnect)(PaContext*);
  void (*context_unref)(PaContext*);
  PaOperation* (*context_get_server_info)(PaContext*, ServerInfoCallback, void*);
  PaStream* (*stream_new)(PaContext*, const char*, const PaSampleFormat*, const void*);
  void (*stream_set_state_callback)(PaStream*, StreamNotify, void*);
  void (*stream_set_write_callback)(PaStream*, StreamRequest, void*);
  int (*stream_connect_playback)(PaStream*, const char*, const PaBufferAttr*, int, const void*,
                                 PaStream*);
  int (*stream_get_state)(PaStream*);
  size_t (*stream_writable_size)(PaStream*);
  int (*stream_write)(PaStream*, const void*, size_t, void (*)(void*), int64_t, int);
  PaOperation* (*stream_cork)(PaStream*, int, StreamSuccess, void*);
  PaOperation* (*stream_trigger)(PaStream*, StreamSuccess, void*);
  int (*stream_get_latency)(PaStream*, uint64_t*, int*);
  PaOperation* (*stream_update_timing_info)(PaStream*, StreamSuccess, void*);
  const PaTimingInfo* (*stream_get_timing_info)(PaStream*);
  const PaBufferAttr* (*stream_get_buffer_attr)(PaStream*);
  int (*stream_disconnect)(PaStream*);
  void (*stream_unref)(PaStream*);
  int (*operation_get_state)(PaOperation*);
  void (*operation_unref)(PaOperation*);
};

template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

// Loaded once and kept: SDL may hold the same library, and libpulse keeps
// state of its own for the process.
const PulseCalls* Pulse() {
  static PulseCalls calls = {};
  static bool tried = false;
  if (tried) return calls.loaded ? &calls : nullptr;
  tried = true;
  void* l = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (l == nullptr) return nullptr;
  PulseCalls& c = calls;
  c.loaded = Find(l, "pa_threaded_mainloop_new", &c.mainloop_new) &&
             Find(l, "pa_threaded_mainloop_free", &c.mainloop_free) &&
             Find(l, "pa_threaded_mainloop_start", &c.mainloop_start) &&
             Find(l, "pa_threaded_mainloop_stop", &c.mainloop_stop) &&
             Find(l, "pa_threaded_mainloop_lock", &c.mainloop_lock) &&
             Find(l, "pa_threaded_mainloop_unlock", &c.mainloop_unlock) &&
             Find(l, "pa_threaded_mainloop_wait", &c.mainloop_wait) &&
             Find(l, "pa_threaded_mainloop_signal", &c.mainloop_signal) &&
             Find(l, "pa_threaded_mainloop_get_api", &c.mainloop_get_api) &&
             Find(l, "pa_context_new", &c.context_new) &&
             Find(l, "pa_context_set_state_callback", &c.context_set_state_callback) &&
             Find(l, "pa_context_connect", &c.context_connect) &&
             Find(l, "pa_context_get_state", &c.context_get_state) &&
             Find(l, "pa_context_disconnect", &c.context_disconnect) &&
             Find(l, "pa_context_unref", &c.context_unref) &&
             Find(l, "pa_context_get_server_info", &c.context_get_server_info) &&
             Find(l, "pa_stream_new", &c.stream_new) &&
             Find(l, "pa_stream_set_state_callback", &c.stream_set_state_callback) &&
             Find(l, "pa_stream_set_write_callback", &c.stream_set_write_callback) &&
             Find(l, "pa_stream_connect_playback", &c.stream_connect_playback) &&
             Find(l, "pa_stream_get_state", &c.stream_get_state) &&
             Find(l, "pa_stream_writable_size", &c.stream_writable_size) &&
             Find(l, "pa_stream_write", &c.stream_write) &&
             Find(l, "pa_stream_cork", &c.stream_cork) &&
             Find(l, "pa_stream_trigger", &c.stream_trigger) &&
             Find(l, "pa_stream_get_latency", &c.stream_get_latency) &&
             Find(l, "pa_stream_update_timing_info", &c.stream_update_timing_info) &&
             Find(l, "pa_stream_get_timing_info", &c.stream_get_timing_info) &&
             Find(l, "pa_stream_get_buffer_attr", &c.stream_get_buffer_attr) &&
             Find(l, "pa_stream_disconnect", &c.stream_disconnect) &&
             Find(l, "pa_stream_unref", &c.stream_unref) &&
             Find(l, "pa_operation_get_state", &c.operation_get_state) &&
             Find(l, "pa_operation_unref", &c.operation_unref);
  if (!c.loaded) dlclose(l);
  return c.loaded ? &calls : nullptr;
}

// The server's buffer for the stream: two of the SDL device's buffers, so
// the loop's thread has one in hand while the other plays. The server may
// give more (PULSE_LATENCY_MSEC asks for more on every stream); the stream is
// never handed more than half a looping header (the output ring) ahead of
// the ear, since the rest of the ring is what its writer refills.
constexpr uint32_t TARGET_FRAMES = 2048;
constexpr uint32_t SCRATCH_BYTES = 16384;
// Longer than any sink buffer seen at the start (35 ms on PulseAudio at 200
// ms latency).
constexpr uint64_t SETTLE_LIMIT_MS = 250;
// How often the server is asked for fresh timing. libpulse's own updates
// thin out to one every 1.5 s, too rare to notice a server that stopped.
constexpr uint64_t TIMING_EVERY_MS = 100;
// A server that holds back its start until it has more than the stream may
// be given is told to start, at most this often.
constexpr uint64_t TRIGGER_EVERY_MS = 20;
// The loop's thread feeds the stream as SDL's audio thread fed the device,
// and gets the same modest real-time priority where the system grants it
// (the level of the platform's time-critical threads); refused, it plays at
// the normal one.
constexpr int FEED_RT_PRIORITY = 3;

void RaiseFeedThread() {
  sched_param parameters = {};
  int lowest = sched_get_priority_min(SCHED_RR);
  parameters.sched_priority = FEED_RT_PRIORITY < lowest ? lowest : FEED_RT_PRIORITY;
  pthread_setschedparam(pthread_self(), SCHED_RR, &parameters);
}

}  // namespace

struct PulseStream {
  const PulseCalls* pulse;
  PaThreadedMainloop* mainloop;
  PaContext* context;
  PaStream* stream;
  PaSampleFormat samples;
  uint32_t frame_bytes;
  uint32_t bytes_per_second;
  uint32_t buffer_bytes;  // what the server keeps of the stream when full
  uint32_t prebuf_bytes;  // what it waits for before it starts to play
  bool attached;  // takes the queue's sound (AttachPulseStream)
  bool started;  // uncorked since the open or the last restart
  bool feed_raised;  // the loop's thread has asked for its priority
  // The server has answered a timing request made after the start, and
  // the answer counts the sink's buffer: before, libpulse's figures are of
  // a stream that stood still, or leave the sink's buffer out, and the
  // position ran ahead of the ear by up to 30 ms at the start (by the
  // sink's latency, 10 to 35 ms, at 200 ms).
  bool timed_since_start;
  uint64_t started_ms;  // SDL's clock when the stream was last uncorked
  bool latency_counted;  // the stream has reported a latency above 0
  // The server's answers to timing requests, on SDL's clock: when the oldest
  // unanswered one went out (0: none is), and when one was last answered.
  uint64_t asked_ms;
  uint64_t answered_ms;
  uint64_t triggered_ms;
  uint64_t written_bytes;  // handed to this stream since it was made
  WaveQueue* queue;  // under *queue_lock
  std::mutex* queue_lock;
  uint8_t part_frame[4];  // taken from the queue, not yet a whole frame
  uint32_t part_frame_bytes;
  uint8_t scratch[SCRATCH_BYTES];
  char server_name[128];
};

namespace {

uint64_t UsecBytes(uint64_t usec, uint32_t bytes_per_second) {
  unsigned __int128 bytes = static_cast<unsigned __int128>(usec) * bytes_per_second / 1000000;
  return bytes > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(bytes);
}

void SignalContext(PaContext*, void* user_data) {
  PulseStream& s = *static_cast<PulseStream*>(user_data);
  s.pulse->mainloop_signal(s.mainloop, 0);
}

void SignalStream(PaStream*, void* user_data) {
  PulseStream& s = *static_cast<PulseStream*>(user_data);
  s.pulse->mainloop_signal(s.mainloop, 0);
}

void NoteServer(PaContext*, const PaServerInfoHead* info, void* user_data) {
  PulseStream& s = *static_cast<PulseStream*>(user_data);
  if (info != nullptr && info->server_name != nullptr) {
    snprintf(s.server_name, sizeof(s.server_name), "%s", info->server_name);
  }
}

void NoteAnswer(PulseStream& s) {
  s.answered_ms = SDL_GetTicks64();
  s.asked_ms = 0;
}

void Answered(PaStream*, int, void* user_data) { NoteAnswer(*static_cast<PulseStream*>(user_data)); }

void AskTiming(PulseStream& s, StreamSuccess callback) {
  PaOperation* operation = s.pulse->stream_update_timing_info(s.stream, callback, &s);
  if (operation == nullptr) return;
  s.pulse->operation_unref(operation);
  if (s.asked_ms == 0) s.asked_ms = SDL_GetTicks64();
}

// What the server still holds of what this stream was handed: by its
// timing where it has any, else all of it (nothing has played yet).
uint64_t HeldBytes(PulseStream& s) {
  uint64_t latency_usec = 0;
  int negative = 0;
  if (s.pulse->stream_get_latency(s.stream, &latency_usec, &negative) != 0) return s.written_bytes;
  return negative != 0 ? 0 : UsecBytes(latency_usec, s.bytes_per_second);
}

// Said once: the server keeps more of the stream than the ring can give.
void SayCapped(const PulseStream& s, uint64_t limit_bytes) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  fprintf(stderr,
          "snowfield: sound: the server keeps %u ms of the intro's stream (PULSE_LATENCY_MSEC asks "
          "for more than the ring holds); the stream is handed at most %u ms, half the ring\n",
          static_cast<unsigned>(static_cast<uint64_t>(s.buffer_bytes) * 1000 / s.bytes_per_second),
          static_cast<unsigned>(limit_bytes * 1000 / s.bytes_per_second));
}

// A server whose start waits for more than the stream may be given would
// wait for good: it is told to start once sound is there.
void TriggerIfHeld(PulseStream& s, uint64_t limit_bytes) {
  if (!s.started || s.prebuf_bytes <= limit_bytes) return;
  const PaTimingInfo* info = s.pulse->stream_get_timing_info(s.stream);
  if (info != nullptr && info->playing != 0) return;
  uint64_t now = SDL_GetTicks64();
  if (now - s.triggered_ms < TRIGGER_EVERY_MS) return;
  s.triggered_ms = now;
  PaOperation* operation = s.pulse->stream_trigger(s.stream, nullptr, nullptr);
  if (operation != nullptr) s.pulse->operation_unref(operation);
}

// Hands the stream up to `bytes` of the queue's sound: no silence where the
// queue has run dry, which would delay the sound after it and, counted as
// sound, move the position past it. The server holds back on its own until
// the next sound arrives (each write hands it over at once). The server
// takes whole frames only: the part frame that a header of an odd length
// leaves waits for the next header's bytes. Under the loop's lock.
void FillStream(PulseStream& s, size_t bytes) {
  if (s.stream == nullptr || !s.attached) return;
  std::lock_guard<std::mutex> queue_lock(*s.queue_lock);
  uint64_t limit = LoopingHeadBytes(*s.queue) / 2;
  if (limit > 0) {
    if (s.buffer_bytes > limit) SayCapped(s, limit);
    uint64_t held = HeldBytes(s);
    uint64_t room = held < limit ? limit - held : 0;
    if (bytes > room) bytes = static_cast<size_t>(room);
  }
  while (bytes >= s.frame_bytes) {
    uint32_t chunk = bytes < SCRATCH_BYTES ? static_cast<uint32_t>(bytes) : SCRATCH_BYTES;
    chunk -= chunk % s.frame_bytes;
    memcpy(s.scratch, s.part_frame, s.part_frame_bytes);
    uint32_t have = s.part_frame_bytes +
                    TakeWaveSound(*s.queue, s.scratch + s.part_frame_bytes, chunk - s.part_frame_bytes);
    uint32_t whole = have - have % s.frame_bytes;
    s.part_frame_bytes = have - whole;
    memcpy(s.part_frame, s.scratch + whole, s.part_frame_bytes);
    if (whole == 0) break;
    if (s.pulse->stream_write(s.stream, s.scratch, whole, nullptr, 0, PA_SEEK_RELATIVE) != 0) break;
    s.written_bytes += whole;
    if (whole < chunk) break;
    bytes -= chunk;
  }
  if (limit > 0) TriggerIfHeld(s, limit);
}

// An answer to a timing request made since the start. Until one shows the
// sink past its own buffer (StreamTimingSettled) the server is asked again,
// for at most SETTLE_LIMIT_MS: a server whose figures never settle is taken
// as it is after that.
void NoteTiming(PaStream* stream, int, void* user_data) {
  PulseStream& s = *static_cast<PulseStream*>(user_data);
  NoteAnswer(s);
  const PaTimingInfo* info = s.pulse->stream_get_timing_info(stream);
  bool settled = info == nullptr ||
                 StreamTimingSettled(info->since_underrun, info->sink_usec, s.bytes_per_second) ||
                 SDL_GetTicks64() - s.started_ms >= SETTLE_LIMIT_MS;
  if (!settled) {
    PaOperation* operation = s.pulse->stream_update_timing_info(stream, NoteTiming, &s);
    if (operation != nullptr) {
      s.pulse->operation_unref(operation);
      s.asked_ms = SDL_GetTicks64();
      return;
    }
  }
  s.timed_since_start = true;
}

// Always on the loop's thread, which asks for its priority the first time.
void RequestSound(PaStream*, size_t bytes, void* user_data) {
  PulseStream& s = *static_cast<PulseStream*>(user_data);
  if (!s.feed_raised) {
    s.feed_raised = true;
    RaiseFeedThread();
  }
  FillStream(s, bytes);
}

// Waits under the loop's lock, giving it up 1 ms at a time, until `ready`
// says 1 (done) or -1 (failed), or the deadline on SDL's clock has passed.
template <typename Ready>
bool WaitFor(PulseStream& s, uint64_t deadline_ms, Ready ready) {
  for (;;) {
    int state = ready();
    if (state != 0) return state > 0;
    if (SDL_GetTicks64() >= deadline_ms) return false;
    s.pulse->mainloop_unlock(s.mainloop);
    SDL_Delay(1);
    s.pulse->mainloop_lock(s.mainloop);
  }
}

void DropStream(PulseStream& s) {
  if (s.stream == nullptr) return;
  s.pulse->stream_set_write_callback(s.stream, nullptr, nullptr);
  s.pulse->stream_set_state_callback(s.stream, nullptr, nullptr);
  s.pulse->stream_disconnect(s.stream);
  s.pulse->stream_unref(s.stream);
  s.stream = nullptr;
}

// A new corked stream on the connection, ready by `deadline_ms`; under the
// loop's lock.
bool MakeStream(PulseStream& s, uint64_t deadline_ms) {
  const PulseCalls& pulse = *s.pulse;
  s.stream = pulse.stream_new(s.context, "snowfield", &s.samples, nullptr);
  if (s.stream == nullptr) return false;
  s.started = false;
  s.timed_since_start = false;
  s.part_frame_bytes = 0;
  s.written_bytes = 0;
  s.latency_counted = false;
  s.asked_ms = 0;
  s.answered_ms = SDL_GetTicks64();
  pulse.stream_set_state_callback(s.stream, SignalStream, &s);
  pulse.stream_set_write_callback(s.stream, RequestSound, &s);
  PaBufferAttr attr = {PA_UNSET, TARGET_FRAMES * s.frame_bytes, PA_UNSET, PA_UNSET, PA_UNSET};
  int flags = PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
              PA_STREAM_ADJUST_LATENCY;
  bool ready = pulse.stream_connect_playback(s.stream, nullptr, &attr, flags, nullptr, nullptr) >= 0 &&
               WaitFor(s, deadline_ms, [&s]() {
                 int state = s.pulse->stream_get_state(s.stream);
                 if (state == PA_STREAM_READY) return 1;
                 return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED ? -1 : 0;
               });
  if (!ready) {
    DropStream(s);
    return false;
  }
  const PaBufferAttr* given = pulse.stream_get_buffer_attr(s.stream);
  s.buffer_bytes = given != nullptr ? given->tlength : attr.tlength;
  s.prebuf_bytes = given != nullptr ? given->prebuf : attr.tlength;
  return true;
}

// Connected by `deadline_ms`; under the loop's lock. The server's name comes
// when the server gives it, without a wait.
bool Connect(PulseStream& s, uint64_t deadline_ms) {
  const PulseCalls& pulse = *s.pulse;
  s.context = pulse.context_new(pulse.mainloop_get_api(s.mainloop), "snowfield");
  if (s.context == nullptr) return false;
  pulse.context_set_state_callback(s.context, SignalContext, &s);
  // The server the environment names, as every other client finds it.
  if (pulse.context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  bool ready = WaitFor(s, deadline_ms, [&s]() {
    int state = s.pulse->context_get_state(s.context);
    if (state == PA_CONTEXT_READY) return 1;
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED ? -1 : 0;
  });
  if (!ready) return false;
  PaOperation* operation = pulse.context_get_server_info(s.context, NoteServer, &s);
  if (operation != nullptr) pulse.operation_unref(operation);
  return true;
}

bool NamesPulse(const char* driver, size_t length) {
  return (length == 10 && SDL_strncasecmp(driver, "pulseaudio", 10) == 0) ||
         (length == 5 && SDL_strncasecmp(driver, "pulse", 5) == 0);
}

}  // namespace

bool PulseStreamWanted() {
  const char* drivers = SDL_getenv("SDL_AUDIODRIVER");
  if (drivers == nullptr || drivers[0] == '\0') return true;
  for (const char* driver = drivers;;) {
    const char* end = strchr(driver, ',');
    size_t length = end != nullptr ? static_cast<size_t>(end - driver) : strlen(driver);
    if (NamesPulse(driver, length)) return true;
    if (end == nullptr) return false;
    driver = end + 1;
  }
}

PulseStream* OpenPulseStream(const WAVEFORMATEX& format, WaveQueue* queue, std::mutex* queue_lock,
                             bool* timed_out) {
  if (timed_out != nullptr) *timed_out = false;
  const PulseCalls* pulse = Pulse();
  if (pulse == nullptr) return nullptr;
  uint64_t deadline_ms = SDL_GetTicks64() + PULSE_DEADLINE_MS;
  PulseStream* s = new PulseStream{};
  s->pulse = pulse;
  s->queue = queue;
  s->queue_lock = queue_lock;
  s->samples.format = format.wBitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  s->samples.rate = format.nSamplesPerSec;
  s->samples.channels = static_cast<uint8_t>(format.nChannels);
  s->frame_bytes = format.nBlockAlign;
  s->bytes_per_second = format.nSamplesPerSec * format.nBlockAlign;
  snprintf(s->server_name, sizeof(s->server_name), "a PulseAudio server");
  s->mainloop = pulse->mainloop_new();
  if (s->mainloop == nullptr || pulse->mainloop_start(s->mainloop) < 0) {
    if (s->mainloop != nullptr) pulse->mainloop_free(s->mainloop);
    delete s;
    return nullptr;
  }
  pulse->mainloop_lock(s->mainloop);
  bool made = Connect(*s, deadline_ms) && MakeStream(*s, deadline_ms);
  pulse->mainloop_unlock(s->mainloop);
  if (!made && timed_out != nullptr) *timed_out = SDL_GetTicks64() >= deadline_ms;
  if (!made) {
    ClosePulseStream(s);
    return nullptr;
  }
  return s;
}

void ClosePulseStream(PulseStream* s) {
  if (s == nullptr) return;
  const PulseCalls& pulse = *s->pulse;
  pulse.mainloop_lock(s->mainloop);
  DropStream(*s);
  if (s->context != nullptr) {
    pulse.context_set_state_callback(s->context, nullptr, nullptr);
    pulse.context_disconnect(s->context);
    pulse.context_unref(s->context);
    s->context = nullptr;
  }
  pulse.mainloop_unlock(s->mainloop);
  pulse.mainloop_stop(s->mainloop);
  pulse.mainloop_free(s->mainloop);
  delete s;
}

void LockPulseStream(PulseStream* s) { s->pulse->mainloop_lock(s->mainloop); }

void UnlockPulseStream(PulseStream* s) { s->pulse->mainloop_unlock(s->mainloop); }

void AttachPulseStream(PulseStream* s) {
  s->attached = true;
  if (s->stream != nullptr) FillStream(*s, s->pulse->stream_writable_size(s->stream));
}

void StartPulseStream(PulseStream* s) {
  if (s->stream == nullptr) return;
  // What the server asked for while the queue had nothing went unanswered.
  FillStream(*s, s->pulse->stream_writable_size(s->stream));
  if (s->started) return;
  s->started = true;
  s->started_ms = SDL_GetTicks64();
  PaOperation* operation = s->pulse->stream_cork(s->stream, 0, nullptr, nullptr);
  if (operation != nullptr) s->pulse->operation_unref(operation);
  // Given no more than the ring allows, a server that waits for more is
  // told to start.
  std::unique_lock<std::mutex> queue_lock(*s->queue_lock);
  uint64_t limit = LoopingHeadBytes(*s->queue) / 2;
  queue_lock.unlock();
  if (limit > 0) TriggerIfHeld(*s, limit);
  // The timing from before the start is of a stream that stood still; the
  // automatic updates come only every 100 ms.
  operation = s->pulse->stream_update_timing_info(s->stream, NoteTiming, s);
  if (operation != nullptr) {
    s->pulse->operation_unref(operation);
    if (s->asked_ms == 0) s->asked_ms = SDL_GetTicks64();
  } else {
    s->timed_since_start = true;  // no fresher figures to wait for
  }
}

bool RestartPulseStream(PulseStream* s) {
  // A server already late with an answer is not waited on again: the
  // stream is lost at once, and the retry brings one back when it answers.
  bool late = s->asked_ms != 0 && SDL_GetTicks64() - s->asked_ms >= TIMING_EVERY_MS;
  DropStream(*s);
  if (late) return false;
  return MakeStream(*s, SDL_GetTicks64() + PULSE_DEADLINE_MS);
}

int64_t PulseStreamHeardBytes(PulseStream* s, StreamClock* clock) {
  if (s->stream != nullptr && s->asked_ms == 0 &&
      SDL_GetTicks64() - s->answered_ms >= TIMING_EVERY_MS) {
    AskTiming(*s, Answered);
  }
  uint64_t latency_usec = 0;
  int negative = 0;
  bool known = s->stream != nullptr && s->timed_since_start &&
               s->pulse->stream_get_latency(s->stream, &latency_usec, &negative) == 0;
  // libpulse never reports a playback stream's latency below 0: its clock
  // has reached the end of what was handed over, and a stream whose latency
  // has been counted before then ran dry and holds none of it. Unless the
  // server is late with its answer: then it may have stopped instead, and
  // the position holds until it answers or is given up (PulseStreamLoss).
  if (latency_usec > 0) s->latency_counted = true;
  bool late = s->asked_ms != 0 && SDL_GetTicks64() - s->asked_ms >= TIMING_EVERY_MS;
  // The server's last answer may say so itself: it had read all it was
  // handed (only the sink's own delay is left in the latency, and none of
  // it is this stream's sound).
  const PaTimingInfo* info = known ? s->pulse->stream_get_timing_info(s->stream) : nullptr;
  bool read_all = info != nullptr && info->write_index_corrupt == 0 && info->read_index_corrupt == 0 &&
                  s->written_bytes > 0 && info->read_index >= info->write_index;
  bool dry = known && ((latency_usec == 0 && s->latency_counted) || read_all);
  if (dry && late) known = false;
  std::lock_guard<std::mutex> queue_lock(*s->queue_lock);
  return StreamHeardBytes(s->queue->data_bytes, known, dry, latency_usec, s->bytes_per_second,
                          s->buffer_bytes, clock);
}

PulseLoss PulseStreamLoss(PulseStream* s) {
  if (s->context == nullptr || s->pulse->context_get_state(s->context) != PA_CONTEXT_READY) {
    return PULSE_CLOSED;
  }
  if (s->stream == nullptr) return PULSE_CLOSED;
  int state = s->pulse->stream_get_state(s->stream);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) return PULSE_CLOSED;
  if (s->asked_ms != 0 && SDL_GetTicks64() - s->asked_ms >= PULSE_SILENT_MS) return PULSE_SILENT;
  return PULSE_ANSWERING;
}

const char* PulseServerName(const PulseStream* s) { return s->server_name; }
