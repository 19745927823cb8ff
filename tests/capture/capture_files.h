// Reading what snowfield-capture writes, for its tests: the PNG frames (8-bit
// RGB, unfiltered rows, as the capture writes them) and the WAV of the sound.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // top row first

  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// False if the file is missing or not a PNG of the capture's kind.
bool ReadCapturePng(const std::string& path, RgbImage* image);

struct WavSound {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<int16_t> samples;  // interleaved
};

bool ReadWav(const std::string& path, WavSound* sound);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);
