// Process entry of the Windows build. The C run-time start-up has run the
// static initialisers (pixel-format descriptor, the visuals' globals) before
// it calls WinMain on the main thread. The pack appended to the program and
// the files on the command line (a file dropped on the program in Explorer
// comes as its quoted path) are offered first; AppMain's result is the exit
// code, or 1 when the window could not be made (the box has said why). Paths
// are taken in UTF-16 (WinMain's own line is in the ANSI code page, which
// turns other characters into '?') and held in UTF-8.
#include <stdio.h>
#include <string.h>

#include "shell/app_main.h"
#include "shell/command_line.h"
#include "shell/display_window.h"
#include "shell/platform/file_names.h"
#include "shell/user_files.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line,
                   int show_command) {
  // The run-time buffers a windowed program's stderr: a line said before a
  // message box would wait for the exit, and be lost if the program is killed.
  setvbuf(stderr, nullptr, _IONBF, 0);
  // The UTF-8 of the longest path or command line Windows has (32767 units).
  constexpr size_t UTF8_LINE_CAPACITY = 3 * 32768 + 1;
  static char program_path[UTF8_LINE_CAPACITY];
  OfferProgramPayload(ProgramFileUtf8(program_path, sizeof program_path) > 0 ? program_path : nullptr);

  const char* line = CommandLineUtf8();
  if (line == nullptr) {
    fprintf(stderr, "snowfield: the command line is not valid UTF-16; the files it names are not read\n");
  } else {
    static char storage[UTF8_LINE_CAPACITY];
    const char* argv[COMMAND_LINE_MAX_ARGUMENTS];
    const int argc = SplitCommandLine(CommandLineArguments(line), storage, sizeof storage, argv);
    OfferCommandLineFiles(argc, argv);
  }
  const int code = AppMain(instance, previous_instance, command_line, show_command);
  return code != 0 ? code : (display_window_failed ? 1 : 0);
}
