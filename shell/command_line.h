// The program's arguments: a song to play (SONG.xm or --song SONG.xm) and the
// user's texts (--boot-text FILE, --end-text FILE), offered through
// shell/user_files; --watch (the song is loaded again on each save) and
// --order N (the music starts at order N); and the Windows command line split
// into them. Main thread, before the start-up question.
#pragma once

#include <stddef.h>

// Offers each file the arguments name (argv[0] is the program and is skipped).
// An argument the program does not know, or an option without its file, is
// refused with a message like a file; the rest still count. Two songs are
// refused together, with a message naming both, and the intro plays its own.
// Returns how many arguments were refused.
int OfferCommandLineFiles(int argc, const char* const* argv);

constexpr int COMMAND_LINE_MAX_ARGUMENTS = 16;

// Splits a Windows command line (WinMain's, without the program's name) as
// the C run-time does: blanks separate arguments; "..." keeps blanks, as
// Explorer quotes a dropped file's path with spaces; 2n backslashes before a
// quote are n and the quote counts, 2n+1 are n and a literal quote; other
// backslashes are themselves. The arguments go into `storage` (as long as the
// line plus one), argv[0] = "snowfield"; at most COMMAND_LINE_MAX_ARGUMENTS
// entries in all, the rest dropped. Returns argc.
int SplitCommandLine(const char* line, char* storage, size_t storage_size,
                     const char* argv[COMMAND_LINE_MAX_ARGUMENTS]);

// The arguments of a whole Windows command line (GetCommandLineW's, in
// UTF-8): what follows the program's name and the blanks after it. The name
// is split by its own rule, as the C run-time does: it ends at the first
// blank outside quotes, each quote opens or closes, and a backslash is itself.
const char* CommandLineArguments(const char* line);
