// Order, row and play time of the block the device is playing now, read from
// the player thread's sync table. Main thread; no lock: the player thread
// moves sync_index on before it rewrites the entry behind it, and a query
// that sees the index move while it reads reads again.
#include "audio/playback_queries.h"

#include <atomic>

#include "audio/output_stream.h"

namespace {

// Copies the entry of the heard block; false when nothing has been started.
// The index is read again after the entry: if it moved, the player thread
// may have begun to rewrite that entry with a block one ring ahead, so the
// copy starts over with the new index. The thread moves the index once per
// block it mixes, so a query reads again at most a few times. The entry's
// loads are acquire loads, so the second index load cannot come before them
// (a seqlock's read side; the thread stores the index before the entry).
bool CopyHeardEntry(Module* module, SyncEntry* copy) {
  if (module == nullptr || sync_entries == nullptr) return false;
  int32_t index = sync_index.load(std::memory_order_acquire);
  for (;;) {
    SyncEntry* entry = &sync_entries[index];
    copy->order = std::atomic_ref<uint8_t>(entry->order).load(std::memory_order_acquire);
    copy->row = std::atomic_ref<uint8_t>(entry->row).load(std::memory_order_acquire);
    copy->elapsed_ms = std::atomic_ref<int32_t>(entry->elapsed_ms).load(std::memory_order_acquire);
    const int32_t again = sync_index.load(std::memory_order_acquire);
    if (again == index) return true;
    index = again;
  }
}

}  // namespace

PlaybackPosition GetPlaybackPosition(Module* module) {
  SyncEntry entry;
  if (!CopyHeardEntry(module, &entry)) return PlaybackPosition{0, 0, 0};
  return PlaybackPosition{entry.order, entry.row, entry.elapsed_ms};
}

int32_t GetPlaybackOrder(Module* module) {
  SyncEntry entry;
  return CopyHeardEntry(module, &entry) ? entry.order : 0;
}

int32_t GetPlaybackRow(Module* module) {
  SyncEntry entry;
  return CopyHeardEntry(module, &entry) ? entry.row : 0;
}

int32_t GetPlaybackTime(Module* module) {
  SyncEntry entry;
  return CopyHeardEntry(module, &entry) ? entry.elapsed_ms : 0;
}

bool IsPlaybackHeard(Module* module) {
  if (module == nullptr || sync_entries == nullptr) return true;
  return sound_heard.load(std::memory_order_acquire) != 0;
}
