// Order, row and play time of the block the device is playing now, read from
// the player thread's sync table. Main thread; no lock: the player thread
// moves sync_index on before it rewrites the entry behind it.
#include "audio/playback_queries.h"

#include <atomic>

#include "audio/output_stream.h"

namespace {

// The entry of the heard block, or null when nothing has been started.
SyncEntry* HeardEntry(Module* module) {
  if (module == nullptr || sync_entries == nullptr) return nullptr;
  return &sync_entries[sync_index.load(std::memory_order_acquire)];
}

}  // namespace

int32_t GetPlaybackOrder(Module* module) {
  SyncEntry* entry = HeardEntry(module);
  if (entry == nullptr) return 0;
  return std::atomic_ref<uint8_t>(entry->order).load(std::memory_order_relaxed);
}

int32_t GetPlaybackRow(Module* module) {
  SyncEntry* entry = HeardEntry(module);
  if (entry == nullptr) return 0;
  return std::atomic_ref<uint8_t>(entry->row).load(std::memory_order_relaxed);
}

int32_t GetPlaybackTime(Module* module) {
  SyncEntry* entry = HeardEntry(module);
  if (entry == nullptr) return 0;
  return std::atomic_ref<int32_t>(entry->elapsed_ms).load(std::memory_order_relaxed);
}
