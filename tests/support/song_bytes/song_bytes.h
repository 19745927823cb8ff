// The tests' names for the in-memory XM loading of tools/xm_bytes: the same
// stream, whose cursor stays inside the bytes whatever a seek asks. Test code
// on the main thread; one stream at a time. The callbacks stay registered
// after a load, as the output ring's start requires.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "replayer/module.h"
#include "tools/xm_bytes/xm_bytes.h"

// Registers the callbacks over `bytes` and loads them; null when refused.
// The bytes must outlive the call only.
inline Module* LoadSongBytes(const std::vector<uint8_t>& bytes, SampleDataCallback callback = nullptr) {
  return LoadModuleFromBytes(bytes, callback);
}

// The whole file, or false when it cannot be read.
inline bool ReadSongFile(const std::string& path, std::vector<uint8_t>* bytes) {
  return ReadFileBytes(path.c_str(), bytes);
}
