// Compares what the program played (raw 16-bit stereo from SDL's disk audio
// driver) with an offline render (a WAVE file) over the length both have,
// sample for sample. The recording starts with whole device buffers of
// silence, played while the device was open and nothing written yet; it
// matches when the render lines up after some number of them. The
// recording's trailing silence (device paused and closing) is left out.
// Test helper.
// Usage: pcm_compare PLAYED.raw RENDER.wav MIN_FRAMES
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

// The device buffer of the wave-out over SDL, in frames.
constexpr size_t DEVICE_BUFFER_FRAMES = 1024;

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
  long min_frames = strtol(argv[3], nullptr, 10);
  // Each candidate start: 0, 1, 2 ... device buffers, as long as all the
  // frames skipped are silent.
  size_t start = 0;
  for (;;) {
    size_t frames = played_frames - start < render_frames ? played_frames - start : render_frames;
    size_t differs_at = frames;
    for (size_t frame = 0; frame < frames && differs_at == frames; ++frame) {
      if (Read32(played.data() + (start + frame) * 4) != Read32(render + frame * 4)) differs_at = frame;
    }
    if (differs_at == frames) {
      printf("pcm_compare: played %zu frames after %zu of silence, render %zu frames, compared %zu\n",
             played_frames - start, start, render_frames, frames);
      if (static_cast<long>(frames) < min_frames) {
        printf("pcm_compare: only %zu frames overlap, %ld wanted\n", frames, min_frames);
        return 1;
      }
      break;
    }
    bool next_is_silent = start + DEVICE_BUFFER_FRAMES <= played_frames;
    for (size_t frame = start; next_is_silent && frame < start + DEVICE_BUFFER_FRAMES; ++frame) {
      next_is_silent = Read32(played.data() + frame * 4) == 0;
    }
    if (!next_is_silent) {
      for (size_t channel = 0; channel < 2; ++channel) {
        size_t index = (start + differs_at) * 2 + channel;
        printf("pcm_compare: after %zu frames of silence, first difference at frame %zu channel %zu: "
               "played %d, render %d\n",
               start, differs_at, channel, Sample(played.data(), index), Sample(render, differs_at * 2 + channel));
      }
      return 1;
    }
    start += DEVICE_BUFFER_FRAMES;
  }
  printf("pcm_compare: equal\n");
  return 0;
}
