// CreateThread, SetThreadPriority, CloseHandle and Sleep for builds without
// Win32, over POSIX threads. A thread handle owns its pthread; closing the
// handle joins it, so a thread's last writes are seen by whoever closed it.
// Any thread; the priority note goes to stderr once per process.
#include "shell/platform/platform.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>

namespace {

struct ThreadRecord {
  pthread_t thread;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
};

// Time-critical asks for round-robin real-time scheduling at a modest level:
// above every normal thread, so the sound is mixed in time while the GL
// driver's threads are busy, but below the sound server, which needs the
// processor to play what was mixed (PulseAudio asks for 5, PipeWire's data
// threads for more).
constexpr int TIME_CRITICAL_RT_PRIORITY = 3;

std::atomic<bool> priority_reported{false};

void* RunThread(void* argument) {
  ThreadRecord* record = static_cast<ThreadRecord*>(argument);
  record->start(record->parameter);
  return nullptr;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD, LPDWORD thread_id) {
  ThreadRecord* record = static_cast<ThreadRecord*>(calloc(1, sizeof(ThreadRecord)));
  if (record == nullptr) return nullptr;
  record->start = start;
  record->parameter = parameter;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stack_size != 0) pthread_attr_setstacksize(&attributes, stack_size);
  int result = pthread_create(&record->thread, &attributes, RunThread, record);
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    free(record);
    return nullptr;
  }
  if (thread_id != nullptr) *thread_id = static_cast<DWORD>(reinterpret_cast<uintptr_t>(record));
  return record;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (thread == nullptr) return FALSE;
  ThreadRecord* record = static_cast<ThreadRecord*>(thread);
  if (priority < THREAD_PRIORITY_TIME_CRITICAL) return TRUE;
  sched_param parameters = {};
  int lowest = sched_get_priority_min(SCHED_RR);
  int highest = sched_get_priority_max(SCHED_RR);
  parameters.sched_priority = TIME_CRITICAL_RT_PRIORITY < lowest    ? lowest
                              : TIME_CRITICAL_RT_PRIORITY > highest ? highest
                                                                    : TIME_CRITICAL_RT_PRIORITY;
  // Real-time scheduling needs a privilege or an RLIMIT_RTPRIO that allows
  // it; without either the thread keeps the normal policy, as an ordinary
  // user gets, which still plays on an idle machine. The program says which.
  int result = pthread_setschedparam(record->thread, SCHED_RR, &parameters);
  if (!priority_reported.exchange(true)) {
    if (result == 0) {
      fprintf(stderr, "snowfield: time-critical thread at real-time priority %d (round robin)\n",
              parameters.sched_priority);
    } else {
      fprintf(stderr, "snowfield: time-critical thread at normal priority (real-time refused: %s)\n",
              strerror(result));
    }
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  if (object == nullptr) return FALSE;
  ThreadRecord* record = static_cast<ThreadRecord*>(object);
  pthread_join(record->thread, nullptr);
  free(record);
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  timespec wait = {static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}
