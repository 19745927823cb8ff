// Runs on Windows (under Wine in the tests): renders songs through every
// mixer path the machine has and the reference mixer, checks that the bytes
// are identical, and prints what mixing the two-second ring ahead costs on
// each path, since the playback start does that inside one frame.
// Usage: mixer_paths_check [SONG.xm ...]; the 32-channel stress song is
// always among the songs. Exit 0: every path identical; 1: a difference;
// 2: a song that does not load.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "audio/mixer_fast.h"
#include "audio/offline_render.h"
#include "audio/output_settings.h"
#include "replayer/module.h"
#include "tests/support/mixer_songs/mixer_songs.h"
#include "tools/xm_bytes/xm_bytes.h"

namespace {

constexpr int32_t COMPARED_SECONDS = 30;
constexpr int TIMED_STARTS = 10;  // each figure is the fastest of these

struct Song {
  std::string name;
  std::vector<uint8_t> bytes;
};

// `frames` frames from the song's start through the active path, or an
// empty vector when the song does not load.
std::vector<int16_t> Render(const Song& song, int32_t frames) {
  std::vector<int16_t> out;
  Module* module = LoadModuleFromBytes(song.bytes);
  if (module == nullptr) return out;
  OfflineRender render;
  if (BeginOfflineRender(&render, module)) {
    out.resize(2 * static_cast<size_t>(frames));
    RenderOfflineFrames(&render, out.data(), frames);
    EndOfflineRender(&render);
  }
  FreeModule(module);
  return out;
}

// The fastest of several renders of the ring's length from the song's start,
// in milliseconds: the work of the playback start's pre-fill.
double RingFillMs(const Song& song, int32_t ring_length) {
  Module* module = LoadModuleFromBytes(song.bytes);
  if (module == nullptr) return 0.0;
  std::vector<int16_t> out(2 * static_cast<size_t>(ring_length));
  double best = 0.0;
  for (int start = 0; start < TIMED_STARTS; ++start) {
    OfflineRender render;
    if (!BeginOfflineRender(&render, module)) break;
    const auto begin = std::chrono::steady_clock::now();
    RenderOfflineFrames(&render, out.data(), ring_length);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    EndOfflineRender(&render);
    if (start == 0 || ms < best) best = ms;
  }
  FreeModule(module);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Song> songs;
  for (int i = 1; i < argc; ++i) {
    Song song = {argv[i], {}};
    if (!ReadFileBytes(argv[i], &song.bytes)) {
      printf("mixer_paths_check: cannot read %s\n", argv[i]);
      return 2;
    }
    songs.push_back(song);
  }
  songs.push_back({"stress song, 32 channels", BuildStressSong()});

  std::vector<MixerPath> paths;
  for (MixerPath path : {MIXER_PATH_REFERENCE, MIXER_PATH_PORTABLE, MIXER_PATH_SSE2, MIXER_PATH_AVX2}) {
    if (MixerPathHere(path)) paths.push_back(path);
  }
  const MixerPath best_path = BestMixerPath();
  printf("mixer_paths_check: best path here %s\n", MixerPathName(best_path));

  int status = 0;
  for (const Song& song : songs) {
    SelectMixerPath(MIXER_PATH_REFERENCE);
    ComputeOutputDerivedValues();
    const int32_t compared_frames = COMPARED_SECONDS * output_rate;
    const std::vector<int16_t> reference = Render(song, compared_frames);
    if (reference.empty()) {
      printf("%s: does not load\n", song.name.c_str());
      return 2;
    }
    printf("%s: %d s compared; two-second ring (%d frames) mixed ahead in", song.name.c_str(), COMPARED_SECONDS,
           static_cast<int>(ring_frames));
    for (MixerPath path : paths) {
      SelectMixerPath(path);
      const bool same = path == MIXER_PATH_REFERENCE || Render(song, compared_frames) == reference;
      printf(" %s %.2f ms%s", MixerPathName(path), RingFillMs(song, ring_frames), same ? "" : " (DIFFERS)");
      if (!same) status = 1;
    }
    printf("\n");
  }
  SelectMixerPath(best_path);
  printf("mixer_paths_check: %s\n", status == 0 ? "every path gives the reference's bytes" : "FAILED");
  return status;
}
