// Look-ups in the fixed tables of records behind the platform's handles
// (windows, GL contexts, wave devices, threads): each record has an `in_use`
// flag and its handle is its address. Any thread that owns the table.
#pragma once

// The record that `handle` names, or null for a stale or foreign handle.
template <typename Record, int COUNT>
Record* LiveRecord(Record (&records)[COUNT], const void* handle) {
  for (Record& record : records) {
    if (&record == handle && record.in_use) return &record;
  }
  return nullptr;
}

// The first record not in use, or null when the table is full.
template <typename Record, int COUNT>
Record* FirstFreeRecord(Record (&records)[COUNT]) {
  for (Record& record : records) {
    if (!record.in_use) return &record;
  }
  return nullptr;
}
