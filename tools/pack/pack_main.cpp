// snowfield-pack: writes copies of the released programs that play a given
// song with given texts and title and no arguments, with no compiler: each
// copy is the released file with a payload appended (shell/pack_payload.h),
// which the program finds and checks at its start. Built for Linux and, as
// snowfield-pack.exe beside snowfield.exe, for Windows.
// Tool, one thread. Usage:
//   snowfield-pack --song SONG.xm [--boot-text F] [--end-text F] [--title TEXT]
//                  --out DIR [--from RELEASE_DIR]
// RELEASE_DIR (by default the folder this tool is in) holds the released
// snowfield, snowfield.exe and web/; each of them that is there is packed.
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <system_error>

#include "tools/pack/pack_inputs.h"
#include "tools/pack/pack_outputs.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  fprintf(stderr,
          "usage: snowfield-pack --song SONG.xm [--boot-text FILE] [--end-text FILE] [--title TEXT]\n"
          "                      --out DIR [--from RELEASE_DIR]\n");
  return 2;
}

std::string ToolFolder() {
  char path[4096];
#ifdef _WIN32
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path - 1);
  if (length == 0 || length >= sizeof path - 1) return ".";
#else
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
#endif
  path[length] = '\0';
  return fs::path(path).parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  const char* song = nullptr;
  const char* boot = nullptr;
  const char* end = nullptr;
  const char* title = nullptr;
  const char* out = nullptr;
  const char* from = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char** value = nullptr;
    if (strcmp(argv[i], "--song") == 0) value = &song;
    if (strcmp(argv[i], "--boot-text") == 0) value = &boot;
    if (strcmp(argv[i], "--end-text") == 0) value = &end;
    if (strcmp(argv[i], "--title") == 0) value = &title;
    if (strcmp(argv[i], "--out") == 0) value = &out;
    if (strcmp(argv[i], "--from") == 0) value = &from;
    if (value == nullptr || i + 1 >= argc) return Usage();
    *value = argv[++i];
  }
  if (song == nullptr || out == nullptr) return Usage();
  const std::string release = from != nullptr ? from : ToolFolder();

  PackInputs inputs;
  if (!ReadPackInputs(song, boot, end, title, &inputs)) return 1;
  const std::vector<uint8_t> payload = BuildPayload(inputs);

  std::error_code error;
  fs::create_directories(out, error);
  if (error || !fs::is_directory(out)) {
    fprintf(stderr, "snowfield-pack: %s: cannot be made\n", out);
    return 1;
  }
  if (fs::equivalent(out, release, error)) {
    fprintf(stderr, "snowfield-pack: --out %s is the release folder; the released programs stay as they are\n", out);
    return 1;
  }
  int written = 0;
  bool ok = true;
  for (const char* program : {"snowfield", "snowfield.exe"}) {
    if (!fs::is_regular_file(fs::path(release) / program)) {
      printf("%s: not in the release folder; not packed\n", (fs::path(release) / program).string().c_str());
      continue;
    }
    ok = WritePackedProgram(release, out, program, payload) && ok;
    ++written;
  }
  if (fs::is_directory(fs::path(release) / "web")) {
    ok = WritePackedPage(release, out, payload) && ok;
    ++written;
  } else {
    printf("%s: not in the release folder; not packed\n", (fs::path(release) / "web").string().c_str());
  }
  if (written == 0) {
    fprintf(stderr, "snowfield-pack: %s holds none of snowfield, snowfield.exe, web/\n", release.c_str());
    return 1;
  }
  return ok ? 0 : 1;
}
