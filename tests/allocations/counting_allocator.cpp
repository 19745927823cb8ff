// GlobalAlloc and GlobalFree over the C heap, replacements of operator new
// and delete, and (glibc without sanitizers) malloc family wrappers over the
// C library's own entry points, all counting while counting is on.
#include "tests/allocations/counting_allocator.h"

#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>

#include "shell/platform/platform.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ALLOCATIONS_COUNT_C_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ALLOCATIONS_COUNT_C_HEAP 0
#endif
#endif
#if !defined(ALLOCATIONS_COUNT_C_HEAP)
#if defined(__GLIBC__)
#define ALLOCATIONS_COUNT_C_HEAP 1
#else
#define ALLOCATIONS_COUNT_C_HEAP 0
#endif
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<int64_t> global_allocs{0};
std::atomic<int64_t> news{0};
std::atomic<int64_t> c_heap_allocs{0};
std::atomic<int64_t> news_by_program{0};
std::atomic<int64_t> c_heap_allocs_by_program{0};

void Count(std::atomic<int64_t>* counter) {
  if (counting.load(std::memory_order_relaxed)) counter->fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// The executable's code, as the GNU linker bounds it.
extern "C" char __executable_start;
extern "C" char etext;

namespace {

// An allocation with the GL driver on its call stack is the driver's, even
// when it goes through a standard-library template that this executable
// holds a copy of.
bool DriverOnStack() {
  static thread_local bool walking = false;
  if (walking) return true;
  walking = true;
  void* frames[48];
  const int count = backtrace(frames, 48);
  bool driver = false;
  for (int i = 0; i < count && !driver; ++i) {
    Dl_info info;
    if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr) continue;
    const char* names[] = {"libOSMesa", "libLLVM", "libgallium", "libglapi", "libGLU"};
    for (const char* name : names) driver = driver || strstr(info.dli_fname, name) != nullptr;
  }
  walking = false;
  return driver;
}

void CountBy(std::atomic<int64_t>* counter, std::atomic<int64_t>* by_program, const void* caller) {
  if (!counting.load(std::memory_order_relaxed)) return;
  counter->fetch_add(1, std::memory_order_relaxed);
  const char* code = static_cast<const char*>(caller);
  if (code >= &__executable_start && code < &etext && !DriverOnStack()) {
    by_program->fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

bool CountsCHeap() { return ALLOCATIONS_COUNT_C_HEAP != 0; }

void StartCountingAllocations() {
  // The first stack walk loads the unwinder, which allocates: do it now.
  void* frames[4];
  backtrace(frames, 4);
  global_allocs.store(0);
  news.store(0);
  c_heap_allocs.store(0);
  news_by_program.store(0);
  c_heap_allocs_by_program.store(0);
  counting.store(true);
}

AllocationCounts StopCountingAllocations() {
  counting.store(false);
  return {global_allocs.load(), news.load(), c_heap_allocs.load(), news_by_program.load(),
          c_heap_allocs_by_program.load()};
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  Count(&global_allocs);
  const size_t size = bytes == 0 ? 1 : bytes;
  void* block = malloc(size);
  if (block != nullptr && (flags & GMEM_ZEROINIT) != 0) memset(block, 0, size);
  return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  free(block);
  return nullptr;
}

#if ALLOCATIONS_COUNT_C_HEAP
// glibc's own allocator entry points, which its malloc is an alias of.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);

extern "C" void* malloc(size_t size) {
  CountBy(&c_heap_allocs, &c_heap_allocs_by_program, __builtin_return_address(0));
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  CountBy(&c_heap_allocs, &c_heap_allocs_by_program, __builtin_return_address(0));
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size) {
  CountBy(&c_heap_allocs, &c_heap_allocs_by_program, __builtin_return_address(0));
  return __libc_realloc(block, size);
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
  CountBy(&c_heap_allocs, &c_heap_allocs_by_program, __builtin_return_address(0));
  return __libc_memalign(alignment, size);
}
extern "C" void* memalign(size_t alignment, size_t size) {
  CountBy(&c_heap_allocs, &c_heap_allocs_by_program, __builtin_return_address(0));
  return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
  CountBy(&c_heap_allocs, &c_heap_allocs_by_program, __builtin_return_address(0));
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}
#endif

// The heap under operator new: glibc's own entry point where malloc is
// wrapped (so that a new is not counted twice), else malloc.
void* RawAlloc(size_t size) {
#if ALLOCATIONS_COUNT_C_HEAP
  return __libc_malloc(size == 0 ? 1 : size);
#else
  return malloc(size == 0 ? 1 : size);
#endif
}

// The replaceable forms without alignment; each counts its own caller.
void* operator new(size_t size) {
  CountBy(&news, &news_by_program, __builtin_return_address(0));
  void* block = RawAlloc(size);
  if (block == nullptr) abort();  // no exceptions in this code base
  return block;
}
void* operator new[](size_t size) {
  CountBy(&news, &news_by_program, __builtin_return_address(0));
  void* block = RawAlloc(size);
  if (block == nullptr) abort();
  return block;
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  CountBy(&news, &news_by_program, __builtin_return_address(0));
  return RawAlloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  CountBy(&news, &news_by_program, __builtin_return_address(0));
  return RawAlloc(size);
}
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
