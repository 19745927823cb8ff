// Files a user hands the intro in place of its built-in song and texts: from
// the command line, from a payload appended to the program, or from the web
// page. Main thread only; depends on the loader and its guards, the font's
// character set and the text layout, and the pack payload reader.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum UserFileKind { USER_SONG = 0, USER_BOOT_TEXT = 1, USER_END_TEXT = 2, USER_PACK = 3 };

// Main thread. Takes a copy of the bytes. Checks the file as the intro will use it: a song
// through the loader and its guards, a text against the font and the layout, a pack as a whole
// and then each file in it. Refused: a message naming the file and why, on stderr and in a
// message box (caption "ERROR", MB_OK | MB_ICONERROR); false; the built-in one stays.
// Accepted before the song is loaded: used from the start. Accepted while the intro runs: a
// song replaces the playing one at the next idle pass (the looks start again with the first
// order's), a text shows from the next frame on.
bool OfferUserFile(int kind, const uint8_t* bytes, size_t size, const char* file_name);

// Reads the file at `path` whole and offers it as `kind` under its own name. A file that
// cannot be read is refused the same way, with the system's reason.
bool OfferUserFilePath(int kind, const char* path);

// The song the intro plays: the accepted user song's bytes, or null with size 0 when the
// built-in one plays. Main thread.
const uint8_t* UserSongBytes(size_t* size);

// True once between an accepted song offered while the intro runs and the idle pass that
// swaps it in; that pass calls it and, when it is true, reloads the song.
bool TakeUserSongChange();

// The window title a pack set (--title), or null for the built-in one. Main thread.
const char* UserTitle();

// One line about the user song's effects that have no action here, for the F1 overlay;
// empty when the built-in song plays or the song uses none. Main thread.
const char* UserSongEffectSummary();

// Forgets every accepted file and frees the copies (tests and shutdown).
void ForgetUserFiles();
