// The main loop's state and the render size: main thread only. The key table
// and flags are set by the window procedure and the key actions; the visuals
// read the overlay flags, the render size and the song.
#pragma once

#include <stdint.h>

struct Module;

constexpr int KEY_STATE_SIZE = 256;

extern int32_t KeyState[KEY_STATE_SIZE];  // 1 while held or until the loop acted on it
extern int32_t is_active;  // 0 while the window is minimised
extern uint8_t is_fullscreen;
extern uint8_t quit_requested;
extern uint8_t polygon_fill;
extern uint8_t debug_overlay_on;
extern uint8_t final_overlay_on;
extern Module* music_module;  // null when loading failed

// Render size in pixels, set at each display window creation.
extern int display_width;
extern int display_height;
