// The PulseAudio latency probe of pulse_latency.h. Its thread runs a libpulse
// main loop of its own, asks every PROBE_INTERVAL_MS for the sink inputs and
// takes the one that belongs to this process: SDL's playback stream, whose
// queue in the server (buffer_usec) and sink delay (sink_usec) together are
// what has been handed over and not yet heard. libpulse comes from dlopen, so
// the program runs where it is missing. Probe thread and the caller's thread
// (start, stop); depends on SDL2 and libpulse's headers.
#include "shell/platform/sdl/pulse_latency.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pulse/pulseaudio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "shell/platform/common/wave_position.h"

namespace {

constexpr int PROBE_INTERVAL_MS = 40;
// Until the window of origins is full the probe asks more often, so that the
// position is laid on the server's clock soon after the first sound.
constexpr int FIRST_PROBE_INTERVAL_MS = 10;
// The origin is the median of the last few reports: a sink renders in
// chunks, and a report may fall just before or after one.
constexpr int ORIGIN_WINDOW = 9;
// A server that does not show this process's stream in this many tries while
// sound flows is not going to: the position then goes by the device buffer.
constexpr int GIVE_UP_TRIES = 100;
// Nor is one that reports no latency at all this many times while sound
// flows (pipewire-pulse answers 0 for every stream, always).
constexpr int EMPTY_GIVE_UP_TRIES = 5;

// The libpulse functions the probe calls, looked up by name.
struct PulseCalls {
  void* library;
  decltype(&pa_mainloop_new) mainloop_new;
  decltype(&pa_mainloop_get_api) mainloop_get_api;
  decltype(&pa_mainloop_iterate) mainloop_iterate;
  decltype(&pa_mainloop_wakeup) mainloop_wakeup;
  decltype(&pa_mainloop_free) mainloop_free;
  decltype(&pa_context_new) context_new;
  decltype(&pa_context_connect) context_connect;
  decltype(&pa_context_get_state) context_get_state;
  decltype(&pa_context_disconnect) context_disconnect;
  decltype(&pa_context_unref) context_unref;
  decltype(&pa_context_get_sink_input_info_list) get_sink_input_info_list;
  decltype(&pa_operation_get_state) operation_get_state;
  decltype(&pa_operation_unref) operation_unref;
  decltype(&pa_proplist_gets) proplist_gets;
};

template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

bool LoadPulse(PulseCalls* calls) {
  calls->library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (calls->library == nullptr) return false;
  void* l = calls->library;
  bool found = Find(l, "pa_mainloop_new", &calls->mainloop_new) &&
               Find(l, "pa_mainloop_get_api", &calls->mainloop_get_api) &&
               Find(l, "pa_mainloop_iterate", &calls->mainloop_iterate) &&
               Find(l, "pa_mainloop_wakeup", &calls->mainloop_wakeup) &&
               Find(l, "pa_mainloop_free", &calls->mainloop_free) &&
               Find(l, "pa_context_new", &calls->context_new) &&
               Find(l, "pa_context_connect", &calls->context_connect) &&
               Find(l, "pa_context_get_state", &calls->context_get_state) &&
               Find(l, "pa_context_disconnect", &calls->context_disconnect) &&
               Find(l, "pa_context_unref", &calls->context_unref) &&
               Find(l, "pa_context_get_sink_input_info_list", &calls->get_sink_input_info_list) &&
               Find(l, "pa_operation_get_state", &calls->operation_get_state) &&
               Find(l, "pa_operation_unref", &calls->operation_unref) &&
               Find(l, "pa_proplist_gets", &calls->proplist_gets);
  if (!found) {
    dlclose(calls->library);
    calls->library = nullptr;
  }
  return found;
}

}  // namespace

struct PulseLatencyProbe {
  PulseCalls pulse;
  pa_mainloop* mainloop;
  pa_context* context;
  SDL_Thread* thread;
  std::atomic<bool> stop_requested;
  // True until the probe has given up (or never connected); from then on the
  // origin is the device buffer's, and a reset must not leave it pending.
  std::atomic<bool> reporting;
  WaveClock* clock;
  uint32_t bytes_per_second;
  char process_id[24];
  // Probe thread only.
  bool stream_found;
  uint64_t stream_latency_usec;
  int64_t origins[ORIGIN_WINDOW];
  int origin_count;
  int next_origin;
  uint64_t last_sound_bytes;
};

namespace {

void NoteSinkInput(pa_context*, const pa_sink_input_info* info, int end_of_list,
                           void* user_data) {
  PulseLatencyProbe& probe = *static_cast<PulseLatencyProbe*>(user_data);
  if (end_of_list != 0 || info == nullptr) return;
  const char* owner = probe.pulse.proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
  if (owner == nullptr || strcmp(owner, probe.process_id) != 0) return;
  probe.stream_found = true;
  probe.stream_latency_usec = info->buffer_usec + info->sink_usec;
}

int64_t Median(const int64_t* values, int count) {
  int64_t sorted[ORIGIN_WINDOW];
  memcpy(sorted, values, sizeof(int64_t) * count);
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) {
      int64_t swap = sorted[j];
      sorted[j] = sorted[j - 1];
      sorted[j - 1] = swap;
    }
  }
  return sorted[count / 2];
}

bool Connected(PulseLatencyProbe& probe) {
  PulseCalls& pulse = probe.pulse;
  for (;;) {
    pa_context_state_t state = pulse.context_get_state(probe.context);
    if (state == PA_CONTEXT_READY) return true;
    if (!PA_CONTEXT_IS_GOOD(state) || probe.stop_requested.load()) return false;
    if (pulse.mainloop_iterate(probe.mainloop, 1, nullptr) < 0) return false;
  }
}

enum ProbeResult { PROBE_TAKEN, PROBE_NOT_SHOWN, PROBE_EMPTY };

// One report: ask, wait for the answer, and take it when no callback came in
// between, so the clock's figures belong to the moment it was measured.
// PROBE_NOT_SHOWN when the server did not show the stream, PROBE_EMPTY when
// it reported no latency for it while sound had been handed over.
ProbeResult ProbeOnce(PulseLatencyProbe& probe) {
  PulseCalls& pulse = probe.pulse;
  WaveClock& clock = *probe.clock;
  WaveClockReading before = {};
  if (!ReadWaveClock(clock, &before)) return PROBE_TAKEN;
  uint64_t asked = SDL_GetPerformanceCounter();
  probe.stream_found = false;
  pa_operation* operation =
      pulse.get_sink_input_info_list(probe.context, NoteSinkInput, &probe);
  if (operation == nullptr) return PROBE_NOT_SHOWN;
  while (pulse.operation_get_state(operation) == PA_OPERATION_RUNNING &&
         !probe.stop_requested.load()) {
    if (pulse.mainloop_iterate(probe.mainloop, 1, nullptr) < 0) break;
  }
  pulse.operation_unref(operation);
  uint64_t answered = SDL_GetPerformanceCounter();
  if (!probe.stream_found) return PROBE_NOT_SHOWN;
  WaveClockReading after = {};
  if (!ReadWaveClock(clock, &after) || after.sequence != before.sequence) return PROBE_TAKEN;
  if (probe.stream_latency_usec == 0 && after.sound_bytes > 0) return PROBE_EMPTY;
  // A reset counts the sound from 0 again; the origins of the sound before
  // are void.
  if (after.sound_bytes < probe.last_sound_bytes) probe.origin_count = probe.next_origin = 0;
  probe.last_sound_bytes = after.sound_bytes;
  int64_t origin = 0;
  if (!ReportedOrigin(after, probe.stream_latency_usec, asked + (answered - asked) / 2,
                      SDL_GetPerformanceFrequency(), probe.bytes_per_second, &origin)) {
    return PROBE_TAKEN;
  }
  probe.origins[probe.next_origin] = origin;
  probe.next_origin = (probe.next_origin + 1) % ORIGIN_WINDOW;
  if (probe.origin_count < ORIGIN_WINDOW) ++probe.origin_count;
  // Stored only while the clock is still as read: a reset meanwhile has set
  // the origin pending, and this one belongs to the sound before it.
  if (clock.sequence.load(std::memory_order_acquire) == after.sequence) {
    clock.heard_origin.store(Median(probe.origins, probe.origin_count), std::memory_order_release);
  }
  return PROBE_TAKEN;
}

// From here on the device buffer's measure stands, also after a reset: the
// flag goes first, so a reset that still saw it set and made the origin
// pending meets this exchange, or sees the flag cleared and undoes it itself.
void GiveUp(PulseLatencyProbe& probe) {
  probe.reporting.store(false);
  int64_t pending = ORIGIN_PENDING;
  probe.clock->heard_origin.compare_exchange_strong(pending, ORIGIN_NONE);
}

int SDLCALL RunProbe(void* argument) {
  PulseLatencyProbe& probe = *static_cast<PulseLatencyProbe*>(argument);
  WaveClock& clock = *probe.clock;
  if (!Connected(probe)) {
    GiveUp(probe);
    clock.heard_origin.store(ORIGIN_NONE);
    return 0;
  }
  int unseen = 0;
  int empty = 0;
  while (!probe.stop_requested.load()) {
    uint64_t handed = clock.sound_bytes.load(std::memory_order_acquire);
    ProbeResult result = ProbeOnce(probe);
    unseen = result != PROBE_NOT_SHOWN ? 0 : handed > 0 ? unseen + 1 : unseen;
    empty = result == PROBE_EMPTY ? empty + 1 : 0;
    // Reports that say nothing are not believed, and asking again is no use:
    // the device buffer's measure takes over for good.
    if (unseen >= GIVE_UP_TRIES || empty >= EMPTY_GIVE_UP_TRIES) {
      GiveUp(probe);
      return 0;
    }
    // A position that held still through a second of sound handed over would
    // let the player fall a ring behind: until a report comes, the device
    // buffer's measure stands.
    if (handed > probe.bytes_per_second) {
      int64_t pending = ORIGIN_PENDING;
      clock.heard_origin.compare_exchange_strong(pending, ORIGIN_NONE, std::memory_order_acq_rel);
    }
    SDL_Delay(probe.origin_count < ORIGIN_WINDOW ? FIRST_PROBE_INTERVAL_MS : PROBE_INTERVAL_MS);
  }
  return 0;
}

void FreeProbe(PulseLatencyProbe* probe) {
  PulseCalls& pulse = probe->pulse;
  if (probe->context != nullptr) {
    pulse.context_disconnect(probe->context);
    pulse.context_unref(probe->context);
  }
  if (probe->mainloop != nullptr) pulse.mainloop_free(probe->mainloop);
  if (pulse.library != nullptr) dlclose(pulse.library);
  delete probe;
}

}  // namespace

bool ReportedOrigin(const WaveClockReading& reading, uint64_t latency_usec, uint64_t counter,
                    uint64_t counter_frequency, uint32_t bytes_per_second, int64_t* origin) {
  if (counter_frequency == 0) return false;
  // The stream holds the last `held` bytes handed over; silence handed after
  // the sound is the newest of them.
  uint64_t held = latency_usec * bytes_per_second / 1000000;
  uint64_t handed = reading.sound_bytes + reading.silence_since_sound;
  // None of the sound heard yet (the device played silence before it, while
  // paused), or all of it: either way the moment tells nothing of the clock.
  if (handed <= held || handed - held >= reading.sound_bytes) return false;
  uint64_t heard = handed - held;
  *origin = static_cast<int64_t>(heard) - CounterBytes(counter, counter_frequency, bytes_per_second);
  return true;
}

PulseLatencyProbe* StartPulseLatencyProbe(WaveClock* clock, uint32_t bytes_per_second) {
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver == nullptr || strcmp(driver, "pulseaudio") != 0) return nullptr;
  PulseLatencyProbe* probe = new PulseLatencyProbe{};
  probe->reporting.store(true);
  probe->clock = clock;
  probe->bytes_per_second = bytes_per_second;
  snprintf(probe->process_id, sizeof(probe->process_id), "%ld", static_cast<long>(getpid()));
  if (!LoadPulse(&probe->pulse)) {
    FreeProbe(probe);
    return nullptr;
  }
  PulseCalls& pulse = probe->pulse;
  probe->mainloop = pulse.mainloop_new();
  if (probe->mainloop != nullptr) {
    probe->context = pulse.context_new(pulse.mainloop_get_api(probe->mainloop), "snowfield latency");
  }
  // The server the stream went to: the same environment finds the same one.
  if (probe->context == nullptr ||
      pulse.context_connect(probe->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    FreeProbe(probe);
    return nullptr;
  }
  probe->thread = SDL_CreateThread(RunProbe, "latency probe", probe);
  if (probe->thread == nullptr) {
    FreeProbe(probe);
    return nullptr;
  }
  return probe;
}

void PendPulseOrigin(PulseLatencyProbe* probe, WaveClock* clock) {
  if (probe == nullptr || !probe->reporting.load()) return;
  clock->heard_origin.store(ORIGIN_PENDING);
  if (!probe->reporting.load()) clock->heard_origin.store(ORIGIN_NONE);
}

void StopPulseLatencyProbe(PulseLatencyProbe* probe) {
  if (probe == nullptr) return;
  probe->stop_requested.store(true);
  probe->pulse.mainloop_wakeup(probe->mainloop);
  SDL_WaitThread(probe->thread, nullptr);
  FreeProbe(probe);
}
