// The program's arguments (see command_line.h). Main thread, before the
// start-up question; depends on shell/user_files for the offers, the song
// watch and the start order.
#include "shell/command_line.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/app_state.h"
#include "shell/platform/file_names.h"
#include "shell/platform/platform.h"
#include "shell/song_watch.h"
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

constexpr char USAGE[] =
    "snowfield [SONG.xm] [--song SONG.xm] [--boot-text FILE] [--end-text FILE] [--watch] [--order N]";

// `shown` names the argument in the box, `said` on stderr.
void RefuseArgumentAs(const char* shown, const char* said, const char* reason) {
  char message[1024];
  snprintf(message, sizeof message, "%s: %s.\n\nUsage: %s", shown, reason, USAGE);
  fprintf(stderr, "snowfield: %s: %s (usage: %s)\n", said, reason, USAGE);
  MessageBoxUtf8(message, "ERROR", MB_OK | MB_ICONERROR);
}

void RefuseArgument(const char* argument, const char* reason) { RefuseArgumentAs(argument, argument, reason); }

// A file's name without its folders, for a box that names two of them.
const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if ((*p == '/' || *p == '\\') && p[1] != '\0') name = p + 1;
  }
  return name;
}

// --order's number: a whole number of an order the song table can hold.
bool ParseOrder(const char* text, int32_t* order) {
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 255) return false;
  *order = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int OfferCommandLineFiles(int argc, const char* const* argv) {
  int refused = 0;
  // The song is offered after the texts, once it is known to be the only one.
  const char* songs[2] = {nullptr, nullptr};
  int song_count = 0;
  bool watch = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    int kind = USER_SONG;
    if (argument[0] == '-' && argument[1] == '-') {
      if (strcmp(argument, "--watch") == 0) {
        watch = true;
        continue;
      }
      if (strcmp(argument, "--order") == 0) {
        // A word after it that is no option is its number, good or not.
        const bool has_word = i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0;
        if (!has_word || !ParseOrder(argv[i + 1], &music_start_order)) {
          RefuseArgument(argument, "wants an order number from 0 to 255 after it");
          ++refused;
        }
        if (has_word) ++i;
        continue;
      }
      kind = -1;
      for (const FileOption& option : FILE_OPTIONS) {
        if (strcmp(argument, option.name) == 0) kind = option.kind;
      }
      if (kind < 0 || i + 1 >= argc) {
        RefuseArgument(argument, kind < 0 ? "not an option the intro knows" : "wants a file after it");
        ++refused;
        continue;
      }
      argument = argv[++i];
    }
    if (kind == USER_SONG) {
      if (song_count < 2) songs[song_count] = argument;
      ++song_count;
    } else if (!OfferUserFilePath(kind, argument)) {
      ++refused;
    }
  }
  if (song_count > 1) {
    const char* more = song_count > 2 ? " and more" : "";
    char names[600], paths[8300];
    snprintf(names, sizeof names, "%s and %s%s", BaseName(songs[0]), BaseName(songs[1]), more);
    snprintf(paths, sizeof paths, "%s and %s%s", songs[0], songs[1], more);
    RefuseArgumentAs(names, paths, "two songs on the command line, and the intro plays one; it plays its own song");
    refused += song_count;
  } else if (song_count == 1) {
    if (!OfferUserFilePath(USER_SONG, songs[0])) ++refused;
    // Watched even when refused now: the next save may load.
    if (watch) WatchSongFile(songs[0]);
  } else if (watch) {
    RefuseArgument("--watch", "wants the song to watch (SONG.xm or --song SONG.xm)");
    ++refused;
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
