// SDL key codes to Win32 virtual-key codes. Any thread; no state.
#pragma once

#include <SDL.h>

// The virtual-key code of an SDL key, or 0 for a key this layer does not map.
int VirtualKeyFromSdl(SDL_Keycode key);
