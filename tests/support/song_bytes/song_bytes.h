// Loads XM files held in memory through the loader's five stream callbacks,
// with a cursor that stays inside the bytes whatever the seek asks. Test
// code on the main thread; one stream at a time. The callbacks stay
// registered after a load, as the output ring's start requires.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "replayer/module.h"

// Registers the callbacks over `bytes` and loads them; null when refused.
// The bytes must outlive the call only.
Module* LoadSongBytes(const std::vector<uint8_t>& bytes, SampleDataCallback callback = nullptr);

// The whole file, or false when it cannot be read.
bool ReadSongFile(const std::string& path, std::vector<uint8_t>* bytes);
