// --watch: the song file named on the command line, looked at again and
// again while the intro runs; a save is offered as the watched song saved
// again (shell/user_files), which plays on from the order heard or is refused
// with its reason while the last good song plays on. Main thread only.
#pragma once

// Starts watching `path` (copied) from what it is now: the version loaded at
// the start is not offered again.
void WatchSongFile(const char* path);

// Called on every idle pass; looks at the file every SONG_WATCH_POLL_SECONDS.
// A change is offered once the file has stood unchanged for one more look
// (an editor still writing it is left to finish), so a save is offered 0.1
// to 0.2 s after it ends. Each version is offered once: a refused one waits
// for the next save.
void PollSongWatch();

// Forgets the watched file; tests and shutdown.
void StopSongWatch();

constexpr double SONG_WATCH_POLL_SECONDS = 0.1;
