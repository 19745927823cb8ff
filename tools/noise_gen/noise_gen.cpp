// Build-time tool: writes the 256 x 256 grey noise texture as a 24-bit BMP.
// Every texel takes one grey level (equal red, green and blue) from a
// xorshift generator with a fixed seed, so every build makes the same
// picture. Depends on tools/art.
#include <stdint.h>
#include <stdio.h>

#include "tools/art/art_files.h"
#include "tools/art/dib_writer.h"

namespace {

constexpr int32_t TEXTURE_SIZE = 256;
constexpr uint32_t NOISE_SEED = 0x27182818u;

uint32_t NextXorshift(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: noise_gen OUT.bmp\n");
    return 2;
  }
  RgbPicture picture = MakeBlackPicture(TEXTURE_SIZE, TEXTURE_SIZE);
  uint32_t state = NOISE_SEED;
  for (int32_t y = 0; y < TEXTURE_SIZE; ++y) {
    for (int32_t x = 0; x < TEXTURE_SIZE; ++x) {
      // The top byte: the low bits of a xorshift step are the weakest.
      const uint8_t grey = static_cast<uint8_t>(NextXorshift(&state) >> 24);
      SetPixel(&picture, x, y, grey, grey, grey);
    }
  }
  if (!WriteWholeFile(argv[1], EncodeBmp24(picture))) {
    fprintf(stderr, "%s: cannot write\n", argv[1]);
    return 1;
  }
  return 0;
}
