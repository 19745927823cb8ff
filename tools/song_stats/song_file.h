// Loads an XM file from disk through the replayer's own loader, with five
// stream callbacks over the file's bytes in memory. For the song statistics
// tool and the song's tests; main thread, before any render.
#pragma once

#include <stdint.h>

#include <vector>

struct Module;

bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes);

// Null when the replayer refuses the bytes. The bytes must outlive the call
// only; free the Module with FreeModule.
Module* LoadModuleFromBytes(const std::vector<uint8_t>& bytes);
