// The main loop's state and the render size: main thread only. The key table
// and flags are set by the window procedure and the key actions; the visuals
// read the overlay flags, the render size and the song.
#pragma once

#include <stdint.h>

struct Module;

constexpr int KEY_STATE_SIZE = 256;

extern int32_t KeyState[KEY_STATE_SIZE];  // 1 while held or until the loop acted on it
// 1 from a key-down until the next idle pass, whatever came after it: a tap
// whose press and release both arrive between two passes still acts once.
extern uint8_t key_pressed[KEY_STATE_SIZE];
extern int32_t is_active;  // 0 while the window is minimised
extern uint8_t is_fullscreen;
extern uint8_t quit_requested;
extern uint8_t polygon_fill;
extern uint8_t debug_overlay_on;
extern uint8_t final_overlay_on;
extern Module* music_module;  // null when loading failed

// A user's texts (shell/user_files), drawn in place of the built-in ones when
// set; null for the built-in ones.
extern const char* user_boot_text;
extern const char* user_end_text;
// The debug overlay's line about a loaded song's commands with no action
// here; empty for none.
constexpr int SONG_NOTE_CAPACITY = 72;
extern char song_note[SONG_NOTE_CAPACITY];
// Set by the main loop when it swapped in another song; the next frame starts
// the music and its looks again from the first order, and clears it.
extern uint8_t music_restart_requested;
// The order the music starts at (--order N, or the order a song saved again
// while watched plays on from); 0 for the song's start. The music starts at
// row 0 of it with that order's look.
extern int32_t music_start_order;

// Render size in pixels, set at each display window creation.
extern int display_width;
extern int display_height;
