// peers_process: the whole-process figure. Each renderer runs as its own
// process rendering one pass of a song to a WAVE file (xm2wav with the
// tracker engine, and with the intro's on the built-in song; libopenmpt's
// openmpt_render; libxmp's xmp_render), and this prints its wall time and CPU
// time (user + sys of the child, from wait4), fastest of several rounds, and
// our ratio to each peer. Songs: the built-in one, the 32-channel stress song
// (written to a file first) and any XM files named. Output goes under $TMPDIR
// (default /tmp). Linux; prints figures only.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/mixer_songs/mixer_songs.h"

extern char** environ;

namespace {

constexpr int RUNS = 5;  // each figure is the fastest of these, against other load on the machine
constexpr int PLAYERS = 4;

struct Run {
  bool ok;
  double wall;
  double cpu;
  double audio_seconds;  // what the WAVE file holds
};

struct Player {
  const char* label;
  const char* program;
  std::vector<std::string> engine_args;
  bool built_in_only;
};

double RusageSeconds(const struct rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

Run RunOnce(const Player& player, const std::string& song, const std::string& wav) {
  Run run = {};
  std::vector<std::string> args = {player.program};
  args.insert(args.end(), player.engine_args.begin(), player.engine_args.end());
  args.push_back(song);
  args.push_back(wav);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, player.program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  struct rusage usage = {};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu = RusageSeconds(usage);
  struct stat info = {};
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && stat(wav.c_str(), &info) == 0 && info.st_size > 44;
  run.audio_seconds = run.ok ? static_cast<double>(info.st_size - 44) / (4.0 * 44100.0) : 0.0;
  unlink(wav.c_str());
  return run;
}

void BenchSong(const std::string& name, const std::string& path, bool built_in, const Player* players,
               const std::string& folder) {
  Run best[PLAYERS] = {};
  for (int round = 0; round < RUNS; ++round) {
    // Players take turns, so that a spell of other load falls on all alike.
    for (int i = 0; i < PLAYERS; ++i) {
      if (players[i].built_in_only && !built_in) continue;
      const Run run = RunOnce(players[i], path, folder + "/out.wav");
      if (!run.ok) continue;
      if (!best[i].ok) {
        best[i] = run;
        continue;
      }
      if (run.wall < best[i].wall) best[i].wall = run.wall;
      if (run.cpu < best[i].cpu) best[i].cpu = run.cpu;
    }
  }
  printf("%s\n", name.c_str());
  const Run& ours = best[0];
  for (int i = 0; i < PLAYERS; ++i) {
    if (players[i].built_in_only && !built_in) continue;
    if (!best[i].ok) {
      printf("  %-28s failed to render the song\n", players[i].label);
      continue;
    }
    printf("  %-28s %7.1f s of sound   wall %7.3f s   cpu %7.3f s", players[i].label, best[i].audio_seconds,
           best[i].wall, best[i].cpu);
    if (i >= 2 && ours.ok) {
      printf("   ours %.2f x as fast (wall), %.2f x (cpu)", best[i].wall / ours.wall, best[i].cpu / ours.cpu);
    }
    printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // $TMPDIR when set (e.g. /dev/shm, to leave the disk's write cost out).
  const char* base = getenv("TMPDIR");
  std::string folder_template = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/peers_process.XXXXXX";
  const char* folder = mkdtemp(folder_template.data());
  if (folder == nullptr) {
    fprintf(stderr, "peers_process: cannot make a folder in %s\n", folder_template.c_str());
    return 1;
  }
  const Player players[PLAYERS] = {
      {"xm2wav --engine tracker", PEERS_XM2WAV, {"--engine", "tracker"}, false},
      {"xm2wav (intro engine)", PEERS_XM2WAV, {"--engine", "intro"}, true},
      {"libopenmpt (openmpt_render)", PEERS_OPENMPT_RENDER, {}, false},
      {"libxmp (xmp_render)", PEERS_XMP_RENDER, {}, false},
  };
  const std::string stress_path = std::string(folder) + "/stress.xm";
  const std::vector<uint8_t> stress = BuildStressSong();
  FILE* file = fopen(stress_path.c_str(), "wb");
  const bool stress_written = file != nullptr && fwrite(stress.data(), 1, stress.size(), file) == stress.size();
  if (file != nullptr) fclose(file);
  printf("Each renderer as its own process, one pass of the song to a 44100 Hz 16-bit stereo WAVE file in %s,\n"
         "linear interpolation; wall and cpu (user + sys of the child) each the fastest of %d rounds.\n"
         "Ratios: the peer's time over xm2wav --engine tracker's.\n\n",
         folder, RUNS);
  BenchSong("built-in song", SNOWFIELD_SONG_XM, true, players, folder);
  if (stress_written) BenchSong("stress song, 32 channels", stress_path, false, players, folder);
  for (int i = 1; i < argc; ++i) BenchSong(argv[i], argv[i], false, players, folder);
  unlink(stress_path.c_str());
  rmdir(folder);
  return 0;
}
