// XM files held in memory, loaded through the replayer's own loader with five
// stream callbacks over the bytes and a cursor that stays inside them
// whatever a seek asks. Main thread of a tool, test or benchmark; one stream
// at a time. The callbacks stay registered after a load, as the playback
// start requires.
#pragma once

#include <stdint.h>

#include <vector>

#include "replayer/module.h"

// The whole file at a UTF-8 path, or false when it cannot be opened or read.
bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes);

// Registers the callbacks over `bytes` and loads them; null when the loader
// refuses them. The bytes must outlive the call only; free the Module with
// FreeModule.
Module* LoadModuleFromBytes(const std::vector<uint8_t>& bytes, SampleDataCallback callback = nullptr);
