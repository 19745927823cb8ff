// ffmpeg as a child process: found on PATH, started with an argument list,
// fed through a pipe on its standard input. Main thread of the capture.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct FfmpegProcess {
  pid_t pid;  // 0 when none runs
  int input_fd;  // write end of its stdin pipe, -1 when none
};

// True when an executable "ffmpeg" is on PATH.
bool FfmpegAvailable();
// True when this ffmpeg has the named encoder (e.g. "libx264").
bool FfmpegHasEncoder(const char* name);

// Starts ffmpeg with `arguments` (without the program name). With
// `input_pipe`, its stdin is a pipe whose write end is input_fd.
bool StartFfmpeg(FfmpegProcess* process, const std::vector<std::string>& arguments,
                 bool input_pipe);
// Writes all of `bytes`; false once ffmpeg has gone.
bool WriteToFfmpeg(FfmpegProcess* process, const void* bytes, size_t size);
// Closes its input and waits; true when it exited with status 0.
bool FinishFfmpeg(FfmpegProcess* process);
// Ends it at once, for a capture that failed.
void KillFfmpeg(FfmpegProcess* process);
