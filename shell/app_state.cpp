// The main loop's state with its initial values, and the render size.
#include "shell/app_state.h"

int32_t KeyState[KEY_STATE_SIZE] = {};
uint8_t key_pressed[KEY_STATE_SIZE] = {};
int32_t is_active = 1;
uint8_t is_fullscreen = 1;
uint8_t quit_requested = 0;
uint8_t polygon_fill = 1;
uint8_t debug_overlay_on = 0;
uint8_t final_overlay_on = 1;
Module* music_module = nullptr;
const char* user_boot_text = nullptr;
const char* user_end_text = nullptr;
char song_note[SONG_NOTE_CAPACITY] = "";
uint8_t music_restart_requested = 0;
int32_t music_start_order = 0;

int display_width = 0;
int display_height = 0;
