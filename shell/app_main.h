// The program's main routine and the display window's procedure. Main thread
// only; reaches the system through platform.h.
#pragma once

#include "shell/platform/platform.h"

extern const char WINDOW_TITLE[];  // "Mandrel 2718 - snowfield cracktro"

// Asks for full screen, creates the display window, loads the song, runs the
// message loop with the key actions and shuts down. The result is the exit
// code: WM_QUIT's wParam when the loop ended on WM_QUIT, 0 otherwise.
int AppMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line,
            int show_command);

LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
