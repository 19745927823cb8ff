// CreateThread, SetThreadPriority, CloseHandle and Sleep for builds without
// Win32, over POSIX threads. A thread handle owns its pthread; closing the
// handle joins it, so a thread's last writes are seen by whoever closed it.
#include "shell/platform/platform.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <time.h>

namespace {

struct ThreadRecord {
  pthread_t thread;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
};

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
  // Real-time scheduling needs privileges; without them the thread keeps the
  // normal policy, which is what an unprivileged user gets on any system.
  if (priority >= THREAD_PRIORITY_TIME_CRITICAL) {
    sched_param parameters = {};
    parameters.sched_priority = sched_get_priority_max(SCHED_RR);
    pthread_setschedparam(record->thread, SCHED_RR, &parameters);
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
