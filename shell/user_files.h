// Files a user hands the intro in place of its built-in song and texts: from
// the command line, from a payload appended to the program, or from the web
// page. Main thread only; depends on the loader and its guards, the font's
// character set and the text layout, and the pack payload reader.
#pragma once

#include <stddef.h>
#include <stdint.h>

// USER_SONG_SAVED is a watched song saved again: checked as a song, and,
// while the intro runs, it plays on from the order that was heard; refused,
// the song that plays goes on.
enum UserFileKind { USER_SONG = 0, USER_BOOT_TEXT = 1, USER_END_TEXT = 2, USER_PACK = 3, USER_SONG_SAVED = 4 };

// Main thread. Takes a copy of the bytes. Checks the file as the intro will use it: a song
// through the loader and its guards, a text against the font and the layout, a pack as a whole
// and then each file in it. Refused: a message naming the file and why, on stderr and in a
// message box (caption "ERROR", MB_OK | MB_ICONERROR); false; the built-in one stays.
// Accepted before the song is loaded: used from the start. Accepted while the intro runs: a
// song replaces the playing one at the next idle pass (the looks start again with the first
// order's), a text shows from the next frame on.
bool OfferUserFile(int kind, const uint8_t* bytes, size_t size, const char* file_name);

// Reads the file at `path` (UTF-8) whole and offers it as `kind` under its own name. A file that
// cannot be read is refused the same way, with the system's reason.
bool OfferUserFilePath(int kind, const char* path);

// The file at `path` whole, in a block of AllocZeroed (FreeBlock it), or null
// with the reason in words.
uint8_t* ReadUserFile(const char* path, size_t* size, const char** reason);

struct Module;

// Registers the loader's stream callbacks: the embedded resources, and the
// user's song under USER_SONG_STREAM. The offers register them too.
void RegisterSongStreams();

// The accepted user song, loaded and checked, handed over once: the caller
// owns it (FreeModule). Null when there is none waiting. The song of the
// program's own pack is checked here (a refusal shows its message here).
// Main thread.
Module* TakeUserSong();

// True once for each song accepted while the intro runs (after
// SetIntroRunning); that idle pass swaps in TakeUserSong's song.
bool TakeUserSongChange();
// Whether the song TakeUserSongChange announced is a watched song saved again
// (it plays on from the heard order) rather than another song (from the
// start). Read before TakeUserSong.
bool UserSongKeepsOrder();
// Called once the intro has loaded its song and runs its loop.
void SetIntroRunning(bool running);

// The window title a pack set (--title), or null for the built-in one. Main thread.
const char* UserTitle();

// Reads the program's own file and offers the pack appended to it, if any: a
// damaged or truncated one is refused with a message. The pack's title and
// texts are checked at once; its song when the intro loads it (TakeUserSong),
// so that a large song does not delay the question. `program_path` names the
// running program's file in UTF-8 (ProgramFileUtf8); null, or a file that
// cannot be read, is said on stderr and the intro runs as built.
void OfferProgramPayload(const char* program_path);

// Forgets every accepted file (texts and title back to the built-in ones, a
// waiting song freed); tests and shutdown.
void ForgetUserFiles();
