// The program's arguments (see command_line.h). Main thread, before the
// start-up question; depends on shell/user_files for the offers.
#include "shell/command_line.h"

#include <stdio.h>
#include <string.h>

#include "shell/platform/file_names.h"
#include "shell/platform/platform.h"
#include "shell/user_files.h"

namespace {

struct FileOption {
  const char* name;
  int kind;
};

constexpr FileOption FILE_OPTIONS[] = {
    {"--song", USER_SONG},
    {"--boot-text", USER_BOOT_TEXT},
    {"--end-text", USER_END_TEXT},
};

void RefuseArgument(const char* argument, const char* reason) {
  char message[320];
  snprintf(message, sizeof message,
           "%s: %s.\n\nUsage: snowfield [SONG.xm] [--song SONG.xm] [--boot-text FILE] [--end-text FILE]",
           argument, reason);
  fprintf(stderr, "snowfield: %s: %s (usage: snowfield [SONG.xm] [--song SONG.xm] [--boot-text FILE] "
                  "[--end-text FILE])\n", argument, reason);
  MessageBoxUtf8(message, "ERROR", MB_OK | MB_ICONERROR);
}

}  // namespace

int OfferCommandLineFiles(int argc, const char* const* argv) {
  int refused = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] != '-' || argument[1] != '-') {
      if (!OfferUserFilePath(USER_SONG, argument)) ++refused;
      continue;
    }
    int kind = -1;
    for (const FileOption& option : FILE_OPTIONS) {
      if (strcmp(argument, option.name) == 0) kind = option.kind;
    }
    if (kind < 0) {
      RefuseArgument(argument, "not an option the intro knows");
      ++refused;
    } else if (i + 1 >= argc) {
      RefuseArgument(argument, "wants a file after it");
      ++refused;
    } else if (!OfferUserFilePath(kind, argv[++i])) {
      ++refused;
    }
  }
  return refused;
}

int SplitCommandLine(const char* line, char* storage, size_t storage_size,
                     const char* argv[COMMAND_LINE_MAX_ARGUMENTS]) {
  int argc = 0;
  argv[argc++] = "snowfield";
  if (line == nullptr || storage_size == 0) return argc;
  size_t out = 0;
  const char* p = line;
  while (true) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0' || argc == COMMAND_LINE_MAX_ARGUMENTS) break;
    char* start = storage + out;
    bool quoted = false;
    while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
      size_t backslashes = 0;
      while (*p == '\\') {
        ++backslashes;
        ++p;
      }
      if (*p == '"') {
        for (size_t k = 0; k < backslashes / 2 && out + 1 < storage_size; ++k) storage[out++] = '\\';
        if (backslashes % 2 == 1) {
          if (out + 1 < storage_size) storage[out++] = '"';
        } else if (quoted && p[1] == '"') {
          if (out + 1 < storage_size) storage[out++] = '"';  // "" inside quotes is one quote
          ++p;
        } else {
          quoted = !quoted;
        }
        ++p;
      } else {
        for (size_t k = 0; k < backslashes && out + 1 < storage_size; ++k) storage[out++] = '\\';
        if (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
          if (out + 1 < storage_size) storage[out++] = *p;
          ++p;
        }
      }
    }
    if (out < storage_size) storage[out++] = '\0';
    argv[argc++] = start;
    if (out >= storage_size) break;
  }
  return argc;
}

const char* CommandLineArguments(const char* line) {
  const char* p = line;
  bool quoted = false;
  while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
    if (*p == '"') quoted = !quoted;
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}
