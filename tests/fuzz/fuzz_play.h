// One fuzz input through the loader and the mixing path: shared by the
// libFuzzer target and the replay of the committed inputs in every build.
// One thread; uses the stream callback registry, the voices and channels.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Loads `size` bytes as an XM file, plays what loaded for a budget of
// track-blocks and frees it. Anything the loader refuses just returns.
void LoadAndPlay(const uint8_t* data, size_t size);
