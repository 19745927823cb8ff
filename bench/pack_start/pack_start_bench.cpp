// How much later a packed program asks its start-up question than the
// released one: both run 40 times each, alternating, with question_clock
// preloaded; prints the median and the 90th percentile of each and the
// differences, for a pack of the built-in song and one of a 4 MB song. The
// goal is a question within 10 ms of the released program's. Benchmark; runs
// the real program (no display needed) and snowfield-pack.
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/xm_writer/xm_writer.h"

extern char** environ;

namespace {

constexpr int RUNS = 40;
// Compared with the difference of the medians; it decides the printed verdict, not the exit code.
constexpr double GOAL_MS = 10.0;

// The microseconds the program reported, or -1.
double QuestionMicroseconds(const std::string& program) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The preloaded clock reports on stderr, so that is the stream sent into the pipe.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  // This is the child's whole environment: nothing is inherited from the benchmark's own.
  std::vector<std::string> environment = {std::string("LD_PRELOAD=") + QUESTION_CLOCK, "SDL_AUDIODRIVER=dummy",
                                          "SDL_VIDEODRIVER=dummy"};
  // These point into the strings of `environment`, which must stay unchanged until the spawn. The
  // null ends the list.
  std::vector<char*> env;
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must close before the read loop, or read would never see the end of the
  // pipe and the loop would hang. After a failed spawn no writer is left, so the loop ends at
  // once.
  close(pipe_ends[1]);
  std::string output;
  char buffer[512];
  ssize_t got = 0;
  while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(got));
  close(pipe_ends[0]);
  // Checked only here so that both pipe ends are closed on the failure path too.
  if (spawned != 0) return -1;
  int status = 0;
  // Waiting after the pipe is drained means the child cannot block on a full pipe; it also reaps
  // the child, so runs leave no zombies.
  waitpid(pid, &status, 0);
  const size_t at = output.find("question after ");
  // The searched text is 15 characters long, so atof starts at the number and stops at the space:
  // "question after 12345 us" gives 12345.
  return at == std::string::npos ? -1 : atof(output.c_str() + at + 15);
}

struct Figures {
  double median_ms;
  double p90_ms;
};

// Takes a copy, so sorting leaves the caller's order alone. The input must not be empty. For 40
// runs the median is us[20], the upper of the two middle values, and the 90th percentile is
// us[36].
Figures Summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2] / 1000.0, us[us.size() * 9 / 10] / 1000.0};
}

// Builds a folder holding just the program under the name snowfield and hands it to the packer as
// the release. The single quotes keep paths with spaces whole in the shell.
bool Pack(const std::string& song, const std::string& out) {
  const std::string release = out + "-release";
  std::filesystem::create_directories(release);
  std::filesystem::copy_file(SNOWFIELD_PROGRAM, release + "/snowfield", std::filesystem::copy_options::overwrite_existing);
  const std::string command = std::string(SNOWFIELD_PACK) + " --song '" + song + "' --out '" + out + "' --from '" +
                              release + "' --title 'pack start bench' >/dev/null";
  return system(command.c_str()) == 0;
}

std::string WriteLargeSong(const std::string& path) {
  XmSong song;
  song.channels = 4;
  song.orders = {0};
  XmPattern pattern;
  pattern.rows = 16;
  pattern.cells.resize(16 * 4);
  // The only note in the song; the other 63 cells stay as resize made them. Instrument numbers
  // count from 1, so this is the first of song.instruments.
  pattern.cells[0].note = 49, pattern.cells[0].instrument = 1;
  song.patterns = {pattern};
  XmInstrument instrument;
  XmSample sample;
  sample.sixteen_bit = true;
  // 2 * 1024 * 1024 frames of 2 bytes make the 4 MB. Values stay within -10000..9999: k = 100
  // gives 13100 - 10000 = 3100. The largest product, about 275 million, fits an int.
  for (int k = 0; k < 2 * 1024 * 1024; ++k) sample.frames.push_back(static_cast<int16_t>((k * 131) % 20000 - 10000));
  instrument.samples = {sample};
  song.instruments = {instrument};
  const std::vector<uint8_t> bytes = WriteXm(song);
  FILE* file = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  return path;
}

}  // namespace

int main() {
  const std::string work = (std::filesystem::temp_directory_path() / "pack_start_bench").string();
  // Clears what an interrupted earlier run may have left.
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  const std::string large = WriteLargeSong(work + "/large.xm");
  const struct {
    const char* name;
    std::string song;
  } packs[] = {{"built-in song (57 KB)", SNOWFIELD_SONG_XM}, {"a 4 MB song", large}};
  // A trial run first, so a missing program or preload stops the benchmark here instead of putting
  // -1 among the timings.
  if (QuestionMicroseconds(SNOWFIELD_PROGRAM) < 0) {
    fprintf(stderr, "pack_start_bench: the program asked no question with question_clock preloaded\n");
    return 1;
  }
  printf("question after the program's libraries are loaded, %d runs each (median, 90th percentile):\n", RUNS);
  for (const auto& pack : packs) {
    // The loop variable is a reference, so its address minus the array's start is the index:
    // folders 0 and 1.
    const std::string out = work + "/" + std::to_string(&pack - packs);
    if (!Pack(pack.song, out)) {
      fprintf(stderr, "pack_start_bench: snowfield-pack failed for %s\n", pack.name);
      return 1;
    }
    std::vector<double> released, packed;
    // Taking turns spreads a spell of other load over both programs, and each pack is compared
    // with released runs from the same period.
    for (int i = 0; i < RUNS; ++i) {
      released.push_back(QuestionMicroseconds(SNOWFIELD_PROGRAM));
      packed.push_back(QuestionMicroseconds(out + "/snowfield"));
    }
    const Figures r = Summarise(released), p = Summarise(packed);
    // Medians of 30.0 and 34.5 ms print +4.50 ms and meet the goal; a packed program that is
    // faster gives a negative figure and meets it too.
    const double later = p.median_ms - r.median_ms;
    printf("  released        %7.2f ms  %7.2f ms\n", r.median_ms, r.p90_ms);
    printf("  packed, %-22s %7.2f ms  %7.2f ms   %+.2f ms (goal: within %.0f ms: %s)\n", pack.name, p.median_ms,
           p.p90_ms, later, GOAL_MS, later <= GOAL_MS ? "met" : "NOT met");
  }
  std::filesystem::remove_all(work);
  return 0;
}
