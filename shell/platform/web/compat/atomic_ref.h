// std::atomic_ref's load and store for a standard library that does not have
// it yet (emscripten 3.1.6's libc++), over the compiler's atomic builtins, so
// the sync table's lock-free reads and writes build unchanged. Any thread.
// The browser build includes it before every source file.
#pragma once

#ifdef __cplusplus
#include <atomic>

#if !defined(__cpp_lib_atomic_ref)
namespace std {

template <typename T>
class atomic_ref {
 public:
  explicit atomic_ref(T& object) : object_(&object) {}
  atomic_ref(const atomic_ref&) = default;
  atomic_ref& operator=(const atomic_ref&) = delete;

  T load(memory_order order = memory_order_seq_cst) const {
    return __atomic_load_n(object_, static_cast<int>(order));
  }
  void store(T value, memory_order order = memory_order_seq_cst) const {
    __atomic_store_n(object_, value, static_cast<int>(order));
  }

 private:
  T* object_;
};

}  // namespace std
#endif
#endif
