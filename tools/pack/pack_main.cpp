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
// DIR is made whole or not at all: the pack is written into a folder beside
// it, which takes DIR's place only when every file is written. Paths are
// UTF-8 (on Windows taken from the wide command line).
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "shell/platform/file_names.h"
#include "tools/pack/pack_folder.h"
#include "tools/pack/pack_inputs.h"
#include "tools/pack/pack_outputs.h"
#include "tools/pack/pack_paths.h"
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
  std::vector<char> path(3 * 32768 + 1);  // the UTF-8 of the longest Windows path
  if (ProgramFileUtf8(path.data(), path.size()) == 0) return ".";
  return Utf8Name(Utf8Path(path.data()).parent_path());
}

int PackMain(int argc, const char* const* argv) {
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
    if (*value != nullptr) {
      // A pack holds one of each: neither is taken on a guess.
      fprintf(stderr, "snowfield-pack: %s given twice, %s and %s; a pack takes one\n", argv[i], *value, argv[i + 1]);
      return 2;
    }
    *value = argv[++i];
  }
  if (song == nullptr || out == nullptr) return Usage();
  const fs::path tool_folder = Utf8Path(ToolFolder());
  // Where each released item is taken from.
  auto release_of = [from, &tool_folder](const char* item) {
    return from != nullptr ? Utf8Path(from) : DefaultReleaseFolder(tool_folder, item);
  };

  PackInputs inputs;
  if (!ReadPackInputs(song, boot, end, title, &inputs)) return 1;
  const std::vector<uint8_t> payload = BuildPayload(inputs);
  PackContents contents;
  ReadPackPayload(payload.data(), payload.size(), &contents);

  const char* const programs[] = {"snowfield", "snowfield.exe"};
  const fs::path sources[2] = {release_of(programs[0]), release_of(programs[1])};
  const fs::path page_source = release_of("web");
  bool packed[2] = {};
  for (int i = 0; i < 2; ++i) {
    packed[i] = fs::is_regular_file(sources[i] / programs[i]);
    if (!packed[i]) printf("%s: not in the release folder; not packed\n", Utf8Name(sources[i] / programs[i]).c_str());
  }
  const bool page = fs::is_directory(page_source / "web");
  if (!page) printf("%s: not in the release folder; not packed\n", Utf8Name(page_source / "web").c_str());
  if (!packed[0] && !packed[1] && !page) {
    if (sources[0] == page_source && sources[1] == page_source) {
      fprintf(stderr, "snowfield-pack: %s holds none of snowfield, snowfield.exe, web/\n", Utf8Name(page_source).c_str());
    } else {
      fprintf(stderr, "snowfield-pack: none of %s, %s, %s/ is there\n", Utf8Name(sources[0] / programs[0]).c_str(),
              Utf8Name(sources[1] / programs[1]).c_str(), Utf8Name(page_source / "web").c_str());
    }
    return 1;
  }

  // --out is checked against each folder a program comes from (one, unless
  // the tool runs from a build tree).
  PackFolder folder;
  const bool taken[3] = {packed[0], packed[1], page};
  const fs::path* taken_from[3] = {&sources[0], &sources[1], &page_source};
  for (int i = 0; i < 3; ++i) {
    if (taken[i] && !PreparePackFolder(out, Utf8Name(*taken_from[i]), &folder)) return 1;
  }
  if (folder.replaces) printf("%s: holds the pack of %s, which this one replaces\n", out, folder.earlier.c_str());
  if (!StartPackFolder(&folder)) return 1;
  const std::string staging = Utf8Name(folder.staging);
  bool ok = true;
  for (int i = 0; i < 2 && ok; ++i) {
    ok = !packed[i] || WritePackedProgram(Utf8Name(sources[i]), staging, programs[i], payload);
  }
  ok = ok && (!page || WritePackedPage(Utf8Name(page_source), staging, payload));
  if (!ok || !FinishPackFolder(folder)) {
    AbandonPackFolder(folder);
    if (folder.replaces) {
      fprintf(stderr, "snowfield-pack: %s: the pack of %s is left as it was\n", out, folder.earlier.c_str());
    }
    fprintf(stderr, "snowfield-pack: nothing was packed\n");
    return 1;
  }
  printf("%s: the pack of %s%s%s\n", out, DescribePack(contents).c_str(),
         folder.replaces ? ", in place of the pack of " : "", folder.replaces ? folder.earlier.c_str() : "");
  return 0;
}

}  // namespace

#ifdef _WIN32
// main would get the arguments in the ANSI code page, which turns other
// characters into '?'; wmain (linked with -municode) gets them in UTF-16.
int wmain(int argc, wchar_t** wide_argv) {
  std::vector<std::string> arguments(static_cast<size_t>(argc));
  std::vector<const char*> argv(static_cast<size_t>(argc) + 1, nullptr);
  for (int i = 0; i < argc; ++i) {
    std::string& argument = arguments[static_cast<size_t>(i)];
    argument.resize(3 * wcslen(wide_argv[i]) + 1);
    if (!WideToUtf8(wide_argv[i], argument.data(), argument.size())) {
      fprintf(stderr, "snowfield-pack: argument %d is not valid UTF-16\n", i);
      return 2;
    }
    argument.resize(strlen(argument.c_str()));
    argv[static_cast<size_t>(i)] = argument.c_str();
  }
  return PackMain(argc, argv.data());
}
#else
int main(int argc, char** argv) { return PackMain(argc, argv); }
#endif
