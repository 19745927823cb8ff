// Compares what the program played (raw 16-bit stereo from SDL's disk audio
// driver, starting at the ring's first frame) with an offline render (a WAVE
// file) over the length both have, sample for sample. The recording's
// trailing silence (device closing) is left out. Test helper.
// Usage: pcm_compare PLAYED.raw RENDER.wav MIN_FRAMES
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>* bytes) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t chunk[65536];
  size_t count;
  while ((count = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->insert(bytes->end(), chunk, chunk + count);
  fclose(file);
  return true;
}

uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The samples of the WAVE file's data chunk, or false if it has none.
bool WaveSamples(const std::vector<uint8_t>& file, const uint8_t** data, size_t* bytes) {
  if (file.size() < 12 || memcmp(file.data(), "RIFF", 4) != 0 || memcmp(file.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  size_t at = 12;
  while (at + 8 <= file.size()) {
    uint32_t size = Read32(file.data() + at + 4);
    if (memcmp(file.data() + at, "data", 4) == 0) {
      *data = file.data() + at + 8;
      *bytes = size <= file.size() - at - 8 ? size : file.size() - at - 8;
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

int16_t Sample(const uint8_t* p, size_t index) {
  return static_cast<int16_t>(p[index * 2] | p[index * 2 + 1] << 8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: pcm_compare PLAYED.raw RENDER.wav MIN_FRAMES\n");
    return 2;
  }
  std::vector<uint8_t> played;
  std::vector<uint8_t> render_file;
  if (!ReadFile(argv[1], &played) || !ReadFile(argv[2], &render_file)) {
    fprintf(stderr, "pcm_compare: cannot read the inputs\n");
    return 1;
  }
  const uint8_t* render = nullptr;
  size_t render_bytes = 0;
  if (!WaveSamples(render_file, &render, &render_bytes)) {
    fprintf(stderr, "pcm_compare: %s has no data chunk\n", argv[2]);
    return 1;
  }
  size_t played_frames = played.size() / 4;
  while (played_frames > 0 && Read32(played.data() + (played_frames - 1) * 4) == 0) --played_frames;
  size_t render_frames = render_bytes / 4;
  size_t frames = played_frames < render_frames ? played_frames : render_frames;
  long min_frames = strtol(argv[3], nullptr, 10);
  printf("pcm_compare: played %zu frames, render %zu frames, comparing %zu\n", played_frames,
         render_frames, frames);
  for (size_t frame = 0; frame < frames; ++frame) {
    for (size_t channel = 0; channel < 2; ++channel) {
      int16_t a = Sample(played.data(), frame * 2 + channel);
      int16_t b = Sample(render, frame * 2 + channel);
      if (a != b) {
        printf("pcm_compare: first difference at frame %zu channel %zu: played %d, render %d\n",
               frame, channel, a, b);
        return 1;
      }
    }
  }
  if (static_cast<long>(frames) < min_frames) {
    printf("pcm_compare: only %zu frames overlap, %ld wanted\n", frames, min_frames);
    return 1;
  }
  printf("pcm_compare: equal\n");
  return 0;
}
