// xmp_render: a song through Debian's libxmp (a black box, its public API) to
// a WAVE file, 44100 Hz 16-bit stereo with linear interpolation, once through
// the song or for N seconds: the libxmp side of the whole-process bench
// (peers_process). Tool, one thread; libxmp and xm2wav's WAVE writer.
//
// Usage: xmp_render SONG.xm OUT.wav [--seconds N]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <xmp.h>

#include "tools/xm2wav/wav_file.h"

namespace {

constexpr int32_t SAMPLE_RATE = 44100;
constexpr double MAX_SECONDS = 3600.0;  // a song that never comes round again stops here

}  // namespace

int main(int argc, char** argv) {
  const char* song_path = nullptr;
  const char* wav_path = nullptr;
  double seconds = -1.0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = atof(argv[++i]);
    } else if (song_path == nullptr) {
      song_path = argv[i];
    } else if (wav_path == nullptr) {
      wav_path = argv[i];
    } else {
      song_path = nullptr;
      break;
    }
  }
  if (song_path == nullptr || wav_path == nullptr) {
    fprintf(stderr, "usage: xmp_render SONG.xm OUT.wav [--seconds N]\n");
    return 1;
  }
  xmp_context context = xmp_create_context();
  if (xmp_load_module(context, song_path) != 0) {
    xmp_free_context(context);
    fprintf(stderr, "xmp_render: %s: cannot load\n", song_path);
    return 1;
  }
  if (xmp_start_player(context, SAMPLE_RATE, 0) != 0) {
    xmp_release_module(context);
    xmp_free_context(context);
    fprintf(stderr, "xmp_render: %s: cannot start the player\n", song_path);
    return 1;
  }
  xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
  WavWriter wav = {};
  bool ok = BeginWav(&wav, wav_path, SAMPLE_RATE);
  const int64_t limit = static_cast<int64_t>((seconds > 0.0 ? seconds : MAX_SECONDS) * SAMPLE_RATE + 0.5);
  int64_t done = 0;
  xmp_frame_info info = {};
  // One tick per call; once through ends when the player comes round to the
  // song's restart (its loop count turns), a fixed time at the limit.
  while (ok && done < limit && xmp_play_frame(context) == 0) {
    xmp_get_frame_info(context, &info);
    if (seconds <= 0.0 && info.loop_count > 0) break;
    int64_t frames = info.buffer_size / 4;
    if (frames > limit - done) frames = limit - done;
    WriteWavFrames(&wav, static_cast<const int16_t*>(info.buffer), static_cast<int32_t>(frames));
    done += frames;
  }
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  if (!ok || !FinishWav(&wav)) {
    if (!ok) AbandonWav(&wav);
    fprintf(stderr, "xmp_render: %s: cannot write\n", wav_path);
    return 1;
  }
  printf("%s: %lld frames\n", wav_path, static_cast<long long>(done));
  return 0;
}
