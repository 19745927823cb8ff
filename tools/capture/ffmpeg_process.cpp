// Starting, feeding and reaping ffmpeg with posix_spawnp and a pipe. SIGPIPE
// is ignored by the capture, so a write to an ffmpeg that died fails with
// EPIPE instead of ending the capture. Main thread; POSIX only.
#include "tools/capture/ffmpeg_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs ffmpeg as a child process whose state is a pid and the write end of its input pipe. After a
// successful start, data goes in through the pipe, and the caller ends the run by either finishing
// or killing it. Both ways close the pipe, reap the child and reset the record, so a later kill
// does nothing.
extern char** environ;

bool FfmpegAvailable() {
  const char* path = getenv("PATH");
  if (path == nullptr) return false;
  // Plain buffers: g++ 12 at -O3 misreads string concatenation here as an
  // overlapping copy.
  const char* start = path;
  while (true) {
    const char* end = strchr(start, ':');
    // An empty PATH entry means the current directory: "/a::/b" tries /a/ffmpeg, ./ffmpeg and
    // /b/ffmpeg.
    size_t length = end == nullptr ? strlen(start) : static_cast<size_t>(end - start);
    char candidate[4096];
    int written = length == 0 ? snprintf(candidate, sizeof(candidate), "./ffmpeg")
                              : snprintf(candidate, sizeof(candidate), "%.*s/ffmpeg",
                                         static_cast<int>(length), start);
    struct stat info;
    // snprintf returns the length it wanted, so a path cut short is skipped. The regular-file test
    // is needed because a directory can pass the X_OK check too.
    if (written > 0 && static_cast<size_t>(written) < sizeof(candidate) &&
        stat(candidate, &info) == 0 && S_ISREG(info.st_mode) && access(candidate, X_OK) == 0) {
      return true;
    }
    if (end == nullptr) return false;
    start = end + 1;
  }
}

bool FfmpegHasEncoder(const char* name) {
  FILE* list = popen("ffmpeg -hide_banner -encoders 2>/dev/null", "r");
  if (list == nullptr) return false;
  char line[512];
  bool found = false;
  // Formatted into a buffer: g++ 12 at -O3 misreads a string concatenation
  // here as an overlapping copy.
  char word[128];
  // The spaces make it match a whole word: "libx264" must not be found in "libx264rgb".
  snprintf(word, sizeof(word), " %s ", name);
  // Reads on after a match, so ffmpeg can write its whole list before pclose waits for it.
  while (fgets(line, sizeof(line), list) != nullptr) {
    if (strstr(line, word) != nullptr) found = true;
  }
  pclose(list);
  return found;
}

bool StartFfmpeg(FfmpegProcess* process, const std::vector<std::string>& arguments,
                 bool input_pipe) {
  *process = FfmpegProcess{0, -1};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("ffmpeg"));
  // These point into the caller's strings, which have to stay unchanged until the spawn returns.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input_pipe) {
    if (pipe(pipe_fds) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return false;
    }
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    // If the child kept its copy of the write end, it would never see the end of its own input.
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  pid_t pid = 0;
  int result = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end closed, a write after the child's death fails instead of filling a
  // pipe nobody reads.
  if (input_pipe) close(pipe_fds[0]);
  if (result != 0) {
    if (input_pipe) close(pipe_fds[1]);
    return false;
  }
  process->pid = pid;
  process->input_fd = input_pipe ? pipe_fds[1] : -1;
  return true;
}

bool WriteToFfmpeg(FfmpegProcess* process, const void* bytes, size_t size) {
  const uint8_t* at = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    // A pipe may take only part of the bytes, so the loop goes on from where the write stopped.
    ssize_t n = write(process->input_fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool FinishFfmpeg(FfmpegProcess* process) {
  // Closing the pipe is what tells ffmpeg that the input has ended; waiting first would leave both
  // sides waiting for each other.
  if (process->input_fd >= 0) close(process->input_fd);
  process->input_fd = -1;
  if (process->pid == 0) return false;
  int status = 0;
  while (waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
  }
  process->pid = 0;
  // A child ended by a signal has no exit status and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void KillFfmpeg(FfmpegProcess* process) {
  if (process->input_fd >= 0) close(process->input_fd);
  process->input_fd = -1;
  if (process->pid == 0) return;
  kill(process->pid, SIGKILL);
  while (waitpid(process->pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  process->pid = 0;
}
