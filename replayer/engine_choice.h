// Which engine plays a loaded song: the intro's own engine for the built-in
// song, known by its fingerprint, and the tracker engine for any other. The
// loader asks once, after a song has loaded. Any thread, over a loaded Module.
#pragma once

#include <stdint.h>

struct Module;

// FNV-1a over the song's header fields, orders, cells, instruments and
// sample frames: equal for the same song however it was read.
uint64_t SongFingerprint(const Module* module);

// The built-in song's fingerprint (assets/song, as the song compiler writes it).
constexpr uint64_t BUILT_IN_SONG_FINGERPRINT = 0xa66cf4b3e9690c3dull;

// Sets the Module's tick_handler and reset_handler.
void ChooseEngine(Module* module);
void UseIntroEngine(Module* module);
void UseTrackerEngine(Module* module);
bool PlaysThroughTracker(const Module* module);
