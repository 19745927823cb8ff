// snowfield-pack: writes copies of the released programs that play a given
// song with given texts and title and no arguments, with no compiler: each
// copy is the released file with a payload appended (shell/pack_payload.h),
// which the program finds and checks at its start. Built for Linux and, as
// snowfield-pack.exe beside snowfield.exe, for Windows.
// Tool, one thread. Usage:
//   snowfield-pack --song SONG.xm [--boot-text F] [--end-text F] [--title TEXT]
//                  --out DIR [--from RELEASE_DIR]
// RELEASE_DIR (by default the folder this tool is in, or the builds' folders
// for the tool in a build tree: release_folder.h) holds the released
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
#include "tools/pack/release_folder.h"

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
  const std::string tool_folder = ToolFolder();
  // Where each released item is taken from.
  auto release_of = [from, &tool_folder](const char* item) {
    return from != nullptr ? std::string(from) : DefaultReleaseFolder(tool_folder, item);
  };

  PackInputs inputs;
  if (!ReadPackInputs(song, boot, end, title, &inputs)) return 1;
  const std::vector<uint8_t> payload = BuildPayload(inputs);

  std::error_code error;
  fs::create_directories(out, error);
  if (error || !fs::is_directory(out)) {
    fprintf(stderr, "snowfield-pack: %s: cannot be made\n", out);
    return 1;
  }
  for (const char* item : {"snowfield", "snowfield.exe", "web"}) {
    if (fs::equivalent(out, release_of(item), error)) {
      fprintf(stderr, "snowfield-pack: --out %s is the release folder; the released programs stay as they are\n",
              out);
      return 1;
    }
  }
  int written = 0;
  bool ok = true;
  for (const char* program : {"snowfield", "snowfield.exe"}) {
    const std::string folder = release_of(program);
    if (!fs::is_regular_file(fs::path(folder) / program)) {
      printf("%s: not in the release folder; not packed\n", (fs::path(folder) / program).string().c_str());
      continue;
    }
    ok = WritePackedProgram(folder, out, program, payload) && ok;
    ++written;
  }
  const std::string page_folder = release_of("web");
  if (fs::is_directory(fs::path(page_folder) / "web")) {
    ok = WritePackedPage(page_folder, out, payload) && ok;
    ++written;
  } else {
    printf("%s: not in the release folder; not packed\n", (fs::path(page_folder) / "web").string().c_str());
  }
  if (written == 0) {
    const std::string release = release_of("snowfield");
    if (release == page_folder) {
      fprintf(stderr, "snowfield-pack: %s holds none of snowfield, snowfield.exe, web/\n", release.c_str());
    } else {
      fprintf(stderr, "snowfield-pack: none of %s/snowfield, %s/snowfield.exe, %s/web/ is there\n", release.c_str(),
              release_of("snowfield.exe").c_str(), page_folder.c_str());
    }
    return 1;
  }
  return ok ? 0 : 1;
}
