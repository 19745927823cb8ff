// Process entry of the Windows build. The C run-time start-up has run the
// static initialisers (pixel-format descriptor, the visuals' globals) before
// it calls WinMain on the main thread; AppMain's result is the exit code.
#include "shell/app_main.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line,
                   int show_command) {
  return AppMain(instance, previous_instance, command_line, show_command);
}
