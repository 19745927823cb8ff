// Five stream callbacks over a byte vector, for loading fixtures without
// resources: the name given to open is the address of the vector. Counts the
// streams open and closed. Test code, one thread.
#pragma once

#include <stdint.h>

#include <vector>

#include "replayer/module.h"

extern int32_t byte_streams_open;

void RegisterByteStreamCallbacks();
const char* ByteStreamName(const std::vector<uint8_t>& bytes);
// Registers the byte stream callbacks and loads `bytes`.
Module* LoadBytes(const std::vector<uint8_t>& bytes, SampleDataCallback callback = nullptr);
// The same over callbacks whose seeks go past the end, as a file's may: tell
// then reports the position sought, and reads there return nothing.
Module* LoadBytesSeekingPastTheEnd(const std::vector<uint8_t>& bytes, SampleDataCallback callback = nullptr);
