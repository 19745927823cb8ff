// CreateThread, SetThreadPriority, CloseHandle and Sleep for the page, which
// has one thread: a created thread is a fiber (emscripten's, over Asyncify)
// that runs on the main thread. The main fiber runs every fiber whose sleep
// is over whenever it yields to the browser (SwapBuffers, Sleep), and a
// fiber's Sleep hands control back to the main fiber, so the player thread's
// poll keeps its own loop and runs at least once per frame shown. Main
// thread only; depends on emscripten's fiber.h.
#include <emscripten/emscripten.h>
#include <emscripten/fiber.h>
#include <stdlib.h>

#include "shell/platform/common/record_table.h"
#include "shell/platform/web/web_page.h"

namespace {

constexpr size_t FIBER_STACK_BYTES = 256 * 1024;
constexpr size_t ASYNCIFY_STACK_BYTES = 64 * 1024;
constexpr int MAX_FIBERS = 4;

struct ThreadRecord {
  bool in_use;
  bool finished;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
  int priority;
  double wake_ms;  // the fiber sleeps until then
  emscripten_fiber_t fiber;
  void* c_stack;
  void* asyncify_stack;
};

ThreadRecord fibers[MAX_FIBERS] = {};
ThreadRecord* running = nullptr;  // null while the main fiber runs
emscripten_fiber_t main_fiber;
char main_asyncify_stack[ASYNCIFY_STACK_BYTES];
bool main_fiber_ready = false;

void FiberEntry(void* argument) {
  ThreadRecord* record = static_cast<ThreadRecord*>(argument);
  record->start(record->parameter);
  record->finished = true;
  // A fiber's entry must not return: it leaves for good.
  running = nullptr;
  emscripten_fiber_swap(&record->fiber, &main_fiber);
}

void RunFiber(ThreadRecord* record) {
  if (!main_fiber_ready) {
    emscripten_fiber_init_from_current_context(&main_fiber, main_asyncify_stack,
                                               sizeof(main_asyncify_stack));
    main_fiber_ready = true;
  }
  running = record;
  emscripten_fiber_swap(&main_fiber, &record->fiber);
  running = nullptr;
}

void FreeRecord(ThreadRecord* record) {
  free(record->c_stack);
  free(record->asyncify_stack);
  *record = ThreadRecord{};
}

}  // namespace

void RunDueThreads() {
  if (running != nullptr) return;  // only the main fiber schedules
  double now = emscripten_get_now();
  for (ThreadRecord& record : fibers) {
    if (record.in_use && !record.finished && record.wake_ms <= now) RunFiber(&record);
  }
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD, LPDWORD thread_id) {
  if (start == nullptr) return nullptr;
  ThreadRecord* record = FirstFreeRecord(fibers);
  if (record == nullptr) return nullptr;
  size_t c_stack_bytes = stack_size > FIBER_STACK_BYTES ? stack_size : FIBER_STACK_BYTES;
  record->c_stack = malloc(c_stack_bytes);
  record->asyncify_stack = malloc(ASYNCIFY_STACK_BYTES);
  if (record->c_stack == nullptr || record->asyncify_stack == nullptr) {
    FreeRecord(record);
    return nullptr;
  }
  record->in_use = true;
  record->start = start;
  record->parameter = parameter;
  record->wake_ms = 0.0;  // runs at the main fiber's next yield
  emscripten_fiber_init(&record->fiber, FiberEntry, record, record->c_stack, c_stack_bytes,
                        record->asyncify_stack, ASYNCIFY_STACK_BYTES);
  if (thread_id != nullptr) *thread_id = static_cast<DWORD>(record - fibers + 1);
  return record;
}

// Fibers take turns; a priority has nothing to order.
BOOL SetThreadPriority(HANDLE thread, int priority) {
  ThreadRecord* record = static_cast<ThreadRecord*>(thread);
  if (record == nullptr || !record->in_use) return FALSE;
  record->priority = priority;
  return TRUE;
}

// Closing a thread's handle waits for the thread to end, as the POSIX
// backend's join does, and frees its stacks.
BOOL CloseHandle(HANDLE object) {
  ThreadRecord* record = static_cast<ThreadRecord*>(object);
  if (record == nullptr || !record->in_use || record == running) return FALSE;
  while (!record->finished) {
    record->wake_ms = 0.0;
    RunFiber(record);
    if (!record->finished) emscripten_sleep(1);
  }
  FreeRecord(record);
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  if (running != nullptr) {
    ThreadRecord* record = running;
    record->wake_ms = emscripten_get_now() + milliseconds;
    running = nullptr;
    emscripten_fiber_swap(&record->fiber, &main_fiber);
    running = record;
    return;
  }
  RunDueThreads();
  emscripten_sleep(milliseconds);
}
