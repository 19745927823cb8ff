// xmp_render: a song through Debian's libxmp (a black box, its public API) to
// a WAVE file, 44100 Hz 16-bit stereo with linear interpolation, once through
// the song or for N seconds: the libxmp side of the whole-process bench
// (peers_process). Tool, one thread; libxmp and xm2wav's WAVE writer
// and command line.
//
// Usage: xmp_render SONG.xm OUT.wav [--seconds N]
#include <stdio.h>

#include <xmp.h>

#include "tools/xm2wav/render_arguments.h"
#include "tools/xm2wav/wav_file.h"

namespace {

constexpr int32_t SAMPLE_RATE = 44100;
constexpr double MAX_SECONDS = 3600.0;  // a song that never comes round again stops here

}  // namespace

int main(int argc, char** argv) {
  RenderArguments arguments;
  if (!ParseRenderArguments(argc, argv, "xmp_render", false, &arguments)) return 1;
  const char* song_path = arguments.song_path;
  const char* wav_path = arguments.wav_path;
  const double seconds = arguments.seconds;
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
