// Renders each song for 60 s of output (looping) through our offline
// renderer and through libopenmpt and libxmp with linear interpolation, and
// prints x real time, ns per output frame per sounding voice and our ratio
// to each peer. Ours plays each song through the engine the loader picks
// (the intro's for the built-in song, the tracker engine for any other) and
// once through each engine named. Songs: the intro's, the 32-channel stress
// song and any XM files named on the command line. Single-threaded; prints
// figures only.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "audio/mixer_fast.h"
#include "audio/offline_render.h"
#include "audio/voice.h"
#include "replayer/engine_choice.h"
#include "replayer/module.h"
#include "tests/support/mixer_songs/mixer_songs.h"
#include "tools/xm_bytes/xm_bytes.h"

#if PEERS_OPENMPT
#include <libopenmpt/libopenmpt.h>
#endif
#if PEERS_XMP
#include <xmp.h>
#endif

namespace {

constexpr int32_t SAMPLE_RATE = 44100;
constexpr int32_t RENDER_FRAMES = 60 * SAMPLE_RATE;
constexpr int32_t CHUNK_FRAMES = 884;  // one ring block per call, for every player
constexpr int RUNS = 5;  // each figure is the fastest of these, against other load on the machine

struct Song {
  std::string name;
  std::vector<uint8_t> bytes;
};

// 0: the engine the loader picks; 1: the intro's; 2: the tracker's.
int forced_engine = 0;

struct Figure {
  bool measured;
  double seconds;
  double checksum;  // reads the output, so no render can be optimised away
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours, through the offline renderer; also counts the sounding voices (those
// with a sample among the mixed ones) after every block.
Figure RenderOurs(const Song& song, double* average_voices) {
  Figure figure = {};
  Module* module = LoadModuleFromBytes(song.bytes);
  if (module == nullptr) return figure;
  if (forced_engine == 1) UseIntroEngine(module);
  if (forced_engine == 2) UseTrackerEngine(module);
  OfflineRender render;
  if (!BeginOfflineRender(&render, module)) {
    FreeModule(module);
    return figure;
  }
  std::vector<int16_t> out(2 * static_cast<size_t>(render.block_frames));
  int64_t voice_blocks = 0;
  int64_t blocks = 0;
  double checksum = 0.0;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t done = 0; done < RENDER_FRAMES; done += render.block_frames) {
    RenderOfflineBlock(&render, out.data());
    for (int i = 0; i < MIXED_VOICE_COUNT; ++i) voice_blocks += voices[i].sample != nullptr ? 1 : 0;
    blocks += 1;
    checksum += out[static_cast<size_t>(blocks % render.block_frames)];
  }
  figure.seconds = SecondsSince(start);
  figure.measured = true;
  figure.checksum = checksum;
  *average_voices = blocks > 0 ? static_cast<double>(voice_blocks) / static_cast<double>(blocks) : 0.0;
  EndOfflineRender(&render);
  FreeModule(module);
  return figure;
}

#if PEERS_OPENMPT
Figure RenderOpenmpt(const Song& song) {
  Figure figure = {};
  openmpt_module* module = openmpt_module_create_from_memory2(song.bytes.data(), song.bytes.size(), nullptr,
                                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (module == nullptr) return figure;
  openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
  openmpt_module_set_repeat_count(module, -1);  // loop for ever, like the intro
  std::vector<int16_t> out(2 * CHUNK_FRAMES);
  double checksum = 0.0;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t done = 0; done < RENDER_FRAMES; done += CHUNK_FRAMES) {
    openmpt_module_read_interleaved_stereo(module, SAMPLE_RATE, CHUNK_FRAMES, out.data());
    checksum += out[static_cast<size_t>(done % CHUNK_FRAMES)];
  }
  figure.seconds = SecondsSince(start);
  figure.measured = true;
  figure.checksum = checksum;
  openmpt_module_destroy(module);
  return figure;
}
#endif

#if PEERS_XMP
Figure RenderXmp(const Song& song) {
  Figure figure = {};
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, const_cast<uint8_t*>(song.bytes.data()),
                                  static_cast<long>(song.bytes.size())) != 0) {
    xmp_free_context(context);
    return figure;
  }
  xmp_start_player(context, SAMPLE_RATE, 0);
  xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
  std::vector<int16_t> out(2 * CHUNK_FRAMES);
  double checksum = 0.0;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t done = 0; done < RENDER_FRAMES; done += CHUNK_FRAMES) {
    // loop = 0: play on through the song's end and its restart
    xmp_play_buffer(context, out.data(), static_cast<int>(out.size() * sizeof(int16_t)), 0);
    checksum += out[static_cast<size_t>(done % CHUNK_FRAMES)];
  }
  figure.seconds = SecondsSince(start);
  figure.measured = true;
  figure.checksum = checksum;
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return figure;
}
#endif

void PrintRow(const char* player, const Figure& figure, double voices, const Figure& ours) {
  if (!figure.measured) {
    printf("  %-26s %s\n", player, "did not load the song");
    return;
  }
  const double realtime = (RENDER_FRAMES / static_cast<double>(SAMPLE_RATE)) / figure.seconds;
  const double ns_per_voice_frame = voices > 0.0 ? figure.seconds * 1e9 / (RENDER_FRAMES * voices) : 0.0;
  printf("  %-26s %9.1f x real time %8.3f ns per voice-frame", player, realtime, ns_per_voice_frame);
  if (&figure != &ours && ours.measured) printf("   ours %.2f x as fast", figure.seconds / ours.seconds);
  printf("\n");
}

double average_voices = 0.0;
Figure RenderOursCounting(const Song& song) { return RenderOurs(song, &average_voices); }

struct Player {
  char label[48];
  Figure (*render)(const Song&);
  MixerPath path;  // for ours: the mixer path it runs on
  int engine;  // for ours: forced_engine
  Figure best;
};

void BenchSong(const Song& song) {
  // Ours on each mixer path this machine has, then the peers.
  Player players[8] = {};
  int count = 0;
  const MixerPath best_path = ActiveMixerPath();
  for (MixerPath path : {best_path, MIXER_PATH_SSE2, MIXER_PATH_PORTABLE, MIXER_PATH_REFERENCE}) {
    if ((count > 0 && path == best_path) || !MixerPathHere(path)) continue;
    Player& player = players[count++];
    if (count == 1) {
      snprintf(player.label, sizeof(player.label), "snowfield");
    } else {
      snprintf(player.label, sizeof(player.label), "snowfield, %s", MixerPathName(path));
    }
    player.render = RenderOursCounting;
    player.path = path;
  }
  for (int engine : {1, 2}) {
    Player& player = players[count++];
    snprintf(player.label, sizeof(player.label), "snowfield, %s engine", engine == 1 ? "intro" : "tracker");
    player.render = RenderOursCounting;
    player.path = best_path;
    player.engine = engine;
  }
#if PEERS_OPENMPT
  snprintf(players[count].label, sizeof(players[count].label), "libopenmpt (linear)");
  players[count++].render = RenderOpenmpt;
#endif
#if PEERS_XMP
  snprintf(players[count].label, sizeof(players[count].label), "libxmp (linear)");
  players[count++].render = RenderXmp;
#endif
  // Round by round, every player once per round, so that a spell of other
  // load on the machine falls on all of them alike; each keeps its fastest.
  double voices = 0.0;
  for (int run = 0; run < RUNS; ++run) {
    for (int i = 0; i < count; ++i) {
      Player& player = players[i];
      if (player.render == RenderOursCounting && !SelectMixerPath(player.path)) continue;
      forced_engine = player.engine;
      const Figure figure = player.render(song);
      forced_engine = 0;
      if (player.render == RenderOursCounting && i == 0) voices = average_voices;
      if (!player.best.measured || (figure.measured && figure.seconds < player.best.seconds)) player.best = figure;
    }
  }
  SelectMixerPath(best_path);
  printf("%s (%zu bytes): %.1f sounding voices on average (ours, counted per block; used for every player)\n",
         song.name.c_str(), song.bytes.size(), voices);
  for (int i = 0; i < count; ++i) PrintRow(players[i].label, players[i].best, voices, players[0].best);
#if !PEERS_OPENMPT
  printf("  %-22s absent (libopenmpt-dev not found at configure time)\n", "libopenmpt");
#endif
#if !PEERS_XMP
  printf("  %-22s absent (libxmp-dev not found at configure time)\n", "libxmp");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Song> songs;
  Song intro = {"intro song", {}};
  if (ReadFileBytes(SNOWFIELD_SONG_XM, &intro.bytes)) {
    songs.push_back(intro);
  } else {
    printf("intro song not found at %s (build target snowfield_song)\n", SNOWFIELD_SONG_XM);
  }
  songs.push_back({"stress song, 32 channels", BuildStressSong()});
  for (int i = 1; i < argc; ++i) {
    Song song = {argv[i], {}};
    if (ReadFileBytes(argv[i], &song.bytes)) {
      songs.push_back(song);
    } else {
      printf("%s: cannot read\n", argv[i]);
    }
  }
  printf("60 s of 44100 Hz 16-bit stereo per song and player, in blocks of %d frames, fastest of %d rounds (players take turns); mixer path %s.\n",
         CHUNK_FRAMES, RUNS, MixerPathName(ActiveMixerPath()));
  printf("ns per voice-frame = render time / (output frames x our average sounding voices), for every player.\n\n");
  for (const Song& song : songs) BenchSong(song);
  return 0;
}
