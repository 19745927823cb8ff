// Process entry of the Windows build. The C run-time start-up has run the
// static initialisers (pixel-format descriptor, the visuals' globals) before
// it calls WinMain on the main thread. The pack appended to the program and
// the files on the command line (a file dropped on the program in Explorer
// comes as its quoted path) are offered first; AppMain's result is the exit
// code.
#include <string.h>

#include "shell/app_main.h"
#include "shell/command_line.h"
#include "shell/user_files.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line,
                   int show_command) {
  char program_path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, program_path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) OfferProgramPayload(program_path);

  static char storage[32768];  // the longest command line Windows passes
  const char* argv[COMMAND_LINE_MAX_ARGUMENTS];
  const int argc = SplitCommandLine(command_line, storage, sizeof storage, argv);
  OfferCommandLineFiles(argc, argv);
  return AppMain(instance, previous_instance, command_line, show_command);
}
