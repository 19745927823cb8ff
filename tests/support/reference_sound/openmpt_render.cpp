// openmpt_render: the reference render of a song as a WAVE file (44100 Hz
// 16-bit stereo, linear interpolation, once through or for N seconds, all
// channels or one soloed), and the pass's length on stdout. Tool for the
// tests' sink checks and for listening; one thread; libopenmpt.
//
// Usage: openmpt_render SONG.xm OUT.wav [--seconds N] [--solo CHANNEL]
#include <stdio.h>

#include "tests/support/reference_sound/reference_render.h"
#include "tools/xm2wav/render_arguments.h"
#include "tools/xm2wav/wav_file.h"

namespace {

bool ReadSong(const char* path, std::vector<uint8_t>* bytes) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t chunk[65536];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  const bool read_all = ferror(file) == 0;
  fclose(file);
  return read_all;
}

}  // namespace

int main(int argc, char** argv) {
  RenderArguments arguments;
  if (!ParseRenderArguments(argc, argv, "openmpt_render", true, &arguments)) return 1;
  const char* song_path = arguments.song_path;
  const char* wav_path = arguments.wav_path;
  std::vector<uint8_t> song;
  if (!ReadSong(song_path, &song)) {
    fprintf(stderr, "openmpt_render: %s: cannot open\n", song_path);
    return 1;
  }
  ReferenceRender render;
  std::string error;
  if (!RenderReference(song, arguments.solo, arguments.seconds, &render, &error)) {
    fprintf(stderr, "openmpt_render: %s: %s\n", song_path, error.c_str());
    return 1;
  }
  WavWriter wav = {};
  if (!BeginWav(&wav, wav_path, REFERENCE_RATE)) {
    AbandonWav(&wav);
    fprintf(stderr, "openmpt_render: %s: cannot write\n", wav_path);
    return 1;
  }
  WriteWavFrames(&wav, render.pcm.data(), static_cast<int32_t>(render.pcm.size() / 2));
  if (!FinishWav(&wav)) {
    fprintf(stderr, "openmpt_render: %s: cannot write\n", wav_path);
    return 1;
  }
  printf("%s: %zu frames; one pass %s%.3f s, a row at the end %.3f s\n", wav_path, render.pcm.size() / 2,
         render.pass_frames >= 0 ? "" : "(estimated) ",
         render.pass_frames >= 0 ? static_cast<double>(render.pass_frames) / REFERENCE_RATE : render.pass_seconds,
         render.last_row_seconds);
  return 0;
}
