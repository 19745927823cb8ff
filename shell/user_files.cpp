// A user's song, texts and title in place of the built-in ones: checked as the
// intro uses them, refused with a message, or kept for the start or the next
// idle pass. Main thread only; depends on the loader and its diagnosis, the
// effect report, the text check, the pack payload reader and the platform's
// file names and message boxes.
#include "shell/user_files.h"

#include <stdio.h>
#include <string.h>

#include "replayer/effect_report.h"
#include "replayer/module.h"
#include "replayer/stream_handle.h"
#include "replayer/xm_diagnosis.h"
#include "replayer/xm_loader.h"
#include "shell/allocation.h"
#include "shell/memory_stream.h"
#include "shell/pack_payload.h"
#include "shell/platform/file_names.h"
#include "shell/platform/platform.h"
#include "shell/app_state.h"
#include "visuals/text_check.h"

namespace {

// The loader's stream name for the user's song: a name no resource has, told
// apart by its address.
const char USER_SONG_STREAM[] = "user song";

constexpr size_t MESSAGE_CAPACITY = 512;
constexpr size_t NAME_CAPACITY = 160;

struct UserFiles {
  const uint8_t* song_bytes;  // the bytes being loaded, only during the check
  size_t song_size;
  Module* song;  // checked, not yet taken
  // The song of the pack appended to the program, checked when the intro
  // loads its song, after the question: its loading does not delay the
  // question. Null when there is none.
  uint8_t* deferred_block;  // owns the bytes: the program file as it was read
  const uint8_t* deferred_song;  // within deferred_block
  size_t deferred_size;
  char deferred_name[NAME_CAPACITY];
  char pending_note[SONG_NOTE_CAPACITY];  // the song's overlay line, shown once it plays
  bool song_change;  // accepted while the intro runs
  bool song_keeps_order;  // that song is the watched one saved again
  bool intro_running;
  bool has_title;
  char title[TITLE_MAX_LENGTH + 1];
  char boot[USER_TEXT_CAPACITY];
  char end[USER_TEXT_CAPACITY];
};

UserFiles user_files = {};

// The file's name without its folders: a message names what the user handed over.
const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return *name != '\0' ? name : path;
}

void Refuse(const char* file_name, const char* reason, const char* fallback) {
  char message[MESSAGE_CAPACITY];
  snprintf(message, sizeof message, "%s: %s.\n\nThe intro %s.", BaseName(file_name), reason, fallback);
  fprintf(stderr, "snowfield: %s: %s; the intro %s\n", file_name, reason, fallback);
  MessageBoxUtf8(message, "ERROR", MB_OK | MB_ICONERROR);
}

void* UserStreamOpen(const char* name) {
  if (name != USER_SONG_STREAM) return StreamOpen(name);
  MemoryStream* stream = static_cast<MemoryStream*>(GlobalAlloc(GPTR, sizeof(MemoryStream)));
  if (stream == nullptr) return nullptr;
  stream->data = user_files.song_bytes;
  // The loader's cursor is 32-bit; a larger file is cut and refused by it.
  stream->size = user_files.song_size > 0x7fffffffu ? 0x7fffffff : static_cast<int32_t>(user_files.song_size);
  return stream;
}

void DropDeferredSong() {
  if (user_files.deferred_block != nullptr) FreeBlock(user_files.deferred_block);
  user_files.deferred_block = nullptr;
  user_files.deferred_song = nullptr;
  user_files.deferred_size = 0;
}

// The block the program file was read into, handed to DeferSong with its pack.
uint8_t* program_file_block = nullptr;

// Keeps the song's bytes where they are, in the program file's block, which
// it takes over: no copy of a large song before the question.
bool DeferSong(const uint8_t* bytes, size_t size, const char* file_name) {
  DropDeferredSong();
  user_files.deferred_block = program_file_block;
  program_file_block = nullptr;
  user_files.deferred_song = bytes;
  user_files.deferred_size = size;
  snprintf(user_files.deferred_name, sizeof user_files.deferred_name, "%s", file_name);
  return true;
}

// What goes on when a song is refused: the built-in song at the start, the
// song that plays when a watched one is saved again.
const char* SongFallback(bool saved_again) {
  return saved_again ? "plays on the last song that loaded" : "plays its own song";
}

bool OfferSong(const uint8_t* bytes, size_t size, const char* file_name, bool saved_again) {
  RegisterSongStreams();
  user_files.song_bytes = bytes;
  user_files.song_size = size;
  Module* module = LoadModule(USER_SONG_STREAM, static_cast<SampleDataCallback>(nullptr));
  user_files.song_bytes = nullptr;
  user_files.song_size = 0;
  if (module == nullptr) {
    char reason[128];
    DiagnoseXm(bytes, size, reason, sizeof reason);
    Refuse(file_name, reason, SongFallback(saved_again));
    return false;
  }
  UnperformedSummary summary;
  SummariseUnperformedCommands(module, &summary);
  PrintUnperformedSummary(summary, BaseName(file_name), stderr);
  FormatUnperformedLine(summary, user_files.pending_note, sizeof user_files.pending_note);
  if (user_files.song != nullptr) FreeModule(user_files.song);  // never the playing one
  user_files.song = module;
  DropDeferredSong();  // a song offered later goes before the pack's
  user_files.song_change = user_files.intro_running;
  user_files.song_keeps_order = saved_again;
  return true;
}

bool OfferText(UserTextKind kind, const uint8_t* bytes, size_t size, const char* file_name) {
  char compiled[USER_TEXT_CAPACITY];
  char error[160];
  if (!CompileUserText(kind, bytes, size, compiled, error, sizeof error)) {
    Refuse(file_name, error, kind == TEXT_BOOT ? "shows its own boot text" : "shows its own end text");
    return false;
  }
  char* kept = kind == TEXT_BOOT ? user_files.boot : user_files.end;
  memcpy(kept, compiled, sizeof compiled);
  if (kind == TEXT_BOOT) {
    user_boot_text = kept;
  } else {
    user_end_text = kept;
  }
  return true;
}

bool OfferTitle(const uint8_t* bytes, size_t size, const char* file_name) {
  const char* problem = TitleProblem(bytes, size);
  if (problem != nullptr) {
    Refuse(file_name, problem, "keeps its own title");
    return false;
  }
  memcpy(user_files.title, bytes, size);
  user_files.title[size] = '\0';
  user_files.has_title = true;
  return true;
}

constexpr char PACK_FALLBACK[] = "plays its own song and texts";

// Each file of a whole pack on its own: one refused leaves the others taken.
// With defer_song the song is kept to be checked when the intro loads it.
bool OfferPackContents(const PackContents& contents, const char* file_name, bool defer_song) {
  bool all = true;
  for (int i = 0; i < contents.entry_count; ++i) {
    const PackEntry& entry = contents.entries[i];
    char name[NAME_CAPACITY];
    static const char* const ENTRY_NAMES[] = {"song", "boot text", "end text", "", "title"};
    snprintf(name, sizeof name, "%s (its %s)", file_name, ENTRY_NAMES[entry.kind]);
    bool taken = false;
    if (entry.kind == PACK_SONG) {
      taken = defer_song ? DeferSong(entry.bytes, entry.size, name) : OfferSong(entry.bytes, entry.size, name, false);
    } else if (entry.kind == PACK_BOOT_TEXT) {
      taken = OfferText(TEXT_BOOT, entry.bytes, entry.size, name);
    } else if (entry.kind == PACK_END_TEXT) {
      taken = OfferText(TEXT_END, entry.bytes, entry.size, name);
    } else {
      taken = OfferTitle(entry.bytes, entry.size, name);
    }
    all = all && taken;
  }
  return all;
}

bool OfferPack(const uint8_t* bytes, size_t size, const char* file_name) {
  PackContents contents;
  const PackStatus status = ReadPackPayload(bytes, size, &contents);
  if (status != PACK_OK) {
    Refuse(file_name, PackStatusText(status), PACK_FALLBACK);
    return false;
  }
  return OfferPackContents(contents, file_name, false);
}

}  // namespace

uint8_t* ReadUserFile(const char* path, size_t* size, const char** reason) {
  FILE* file = OpenFileUtf8(path, "rb");
  if (file == nullptr) {
    *reason = "cannot be opened (missing, or not readable)";
    return nullptr;
  }
  uint8_t* bytes = nullptr;
  long length = -1;
  // A folder opens on some systems, but its first read fails; its size
  // would say anything.
  const bool readable = fgetc(file) != EOF || ferror(file) == 0;
  if (readable && fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  if (length < 0 || fseek(file, 0, SEEK_SET) != 0) {
    *reason = "cannot be read (a folder, or not a plain file)";
  } else if (static_cast<unsigned long>(length) > PACK_PAYLOAD_MAX) {
    *reason = "is larger than the 64 MB the intro takes";
  } else {
    bytes = static_cast<uint8_t*>(AllocZeroed(static_cast<size_t>(length)));
    if (bytes == nullptr) {
      *reason = "cannot be read (out of memory)";
    } else if (fread(bytes, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
      *reason = "cannot be read whole";
      FreeBlock(bytes);
      bytes = nullptr;
    }
  }
  fclose(file);
  *size = static_cast<size_t>(length < 0 ? 0 : length);
  return bytes;
}


bool OfferUserFile(int kind, const uint8_t* bytes, size_t size, const char* file_name) {
  if (file_name == nullptr || file_name[0] == '\0') file_name = "(a file without a name)";
  if (bytes == nullptr && size > 0) size = 0;
  // The checks read the caller's bytes; what is kept (the loaded song, the
  // compiled texts) is the intro's own copy, so the caller may free them.
  static const uint8_t NO_BYTES[1] = {0};
  if (bytes == nullptr) bytes = NO_BYTES;
  switch (kind) {
    case USER_SONG:
      return OfferSong(bytes, size, file_name, false);
    case USER_SONG_SAVED:
      return OfferSong(bytes, size, file_name, true);
    case USER_BOOT_TEXT:
      return OfferText(TEXT_BOOT, bytes, size, file_name);
    case USER_END_TEXT:
      return OfferText(TEXT_END, bytes, size, file_name);
    case USER_PACK:
      return OfferPack(bytes, size, file_name);
    default:
      Refuse(file_name, "is offered as a kind of file the intro does not know", "goes on as it was");
      return false;
  }
}

bool OfferUserFilePath(int kind, const char* path) {
  size_t size = 0;
  const char* reason = nullptr;
  uint8_t* bytes = ReadUserFile(path, &size, &reason);
  if (bytes == nullptr) {
    const bool song = kind == USER_SONG || kind == USER_SONG_SAVED;
    Refuse(path, reason, song ? SongFallback(kind == USER_SONG_SAVED) : "goes on with its own");
    return false;
  }
  const bool taken = OfferUserFile(kind, bytes, size, path);
  FreeBlock(bytes);
  return taken;
}

void RegisterSongStreams() {
  RegisterStreamCallbacks(UserStreamOpen, StreamClose, StreamRead, StreamSeek, StreamTell);
}

Module* TakeUserSong() {
  if (user_files.deferred_song != nullptr) {
    uint8_t* block = user_files.deferred_block;
    const uint8_t* bytes = user_files.deferred_song;
    const size_t size = user_files.deferred_size;
    char name[sizeof user_files.deferred_name];
    memcpy(name, user_files.deferred_name, sizeof name);
    user_files.deferred_block = nullptr;
    user_files.deferred_song = nullptr;
    user_files.deferred_size = 0;
    OfferSong(bytes, size, name, false);
    FreeBlock(block);
  }
  Module* song = user_files.song;
  user_files.song = nullptr;
  if (song != nullptr) memcpy(song_note, user_files.pending_note, sizeof song_note);
  return song;
}

bool TakeUserSongChange() {
  const bool change = user_files.song_change && user_files.song != nullptr;
  user_files.song_change = false;
  return change;
}

bool UserSongKeepsOrder() { return user_files.song_keeps_order; }

void SetIntroRunning(bool running) { user_files.intro_running = running; }

const char* UserTitle() { return user_files.has_title ? user_files.title : nullptr; }

void OfferProgramPayload(const char* program_path) {
  // A program that cannot read itself runs as built; a pack appended to it
  // would be lost without a word, so the reason goes to stderr.
  if (program_path == nullptr) {
    fprintf(stderr, "snowfield: the system does not tell where the program's own file is; a pack appended to it "
                    "is not read and the intro %s\n", PACK_FALLBACK);
    return;
  }
  size_t size = 0;
  const char* reason = nullptr;
  uint8_t* file = ReadUserFile(program_path, &size, &reason);
  if (file == nullptr) {
    fprintf(stderr, "snowfield: %s (the program's own file): %s; a pack appended to it is not read and the intro "
                    "%s\n", program_path, reason, PACK_FALLBACK);
    return;
  }
  program_file_block = file;
  PackContents contents;
  const PackStatus status = FindProgramPayload(file, size, &contents);
  // A file of no format this build knows (a test's runner) has nothing to find.
  const bool unknown_format = status == PACK_BAD_IMAGE && ExecutableImageSize(file, size) == 0;
  if (status != PACK_ABSENT && !unknown_format) {
    char name[NAME_CAPACITY];
    snprintf(name, sizeof name, "%s (the pack appended to it)", program_path);
    if (status == PACK_OK) {
      OfferPackContents(contents, name, true);
    } else {
      Refuse(name, PackStatusText(status), PACK_FALLBACK);
    }
  }
  // Freed here unless the pack's song now keeps it.
  if (program_file_block != nullptr) FreeBlock(program_file_block);
  program_file_block = nullptr;
}

void ForgetUserFiles() {
  if (user_files.song != nullptr) FreeModule(user_files.song);
  DropDeferredSong();
  const bool running = user_files.intro_running;
  memset(&user_files, 0, sizeof user_files);
  user_files.intro_running = running;
  user_boot_text = nullptr;
  user_end_text = nullptr;
  song_note[0] = '\0';
}
