// The integer IDs of the resources the shell reaches itself, as the resource
// script assets/snowfield.rc binds them. Any thread; constants only.
#pragma once

constexpr int RES_WINDOW_ICON = 220;
constexpr int RES_MUSIC_MODULE = 289;
