// Process entry of the Linux build: static initialisers (pixel-format
// descriptor, the visuals' globals) have run before main, which offers the
// pack appended to the program and the files its arguments name, then calls
// AppMain on the main thread and returns its result as the exit code, or 1
// when the window could not be made (the box has said why, and the platform
// layer on stderr what is missing). The
// Windows build enters through WinMain in shell/platform/win32/entry.cpp.
#include "shell/app_main.h"
#include "shell/display_window.h"
#include "shell/command_line.h"
#include "shell/platform/file_names.h"
#include "shell/user_files.h"

int main(int argc, char** argv) {
  // The program's own file, by the link the kernel keeps to it; its path names
  // the program in a message about its pack.
  char program_path[4096];
  OfferProgramPayload(ProgramFileUtf8(program_path, sizeof program_path) > 0 ? program_path : nullptr);
  OfferCommandLineFiles(argc, argv);
  const int code = AppMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW);
  return code != 0 ? code : (display_window_failed ? 1 : 0);
}
