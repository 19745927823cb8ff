// PNG files of 8-bit RGB pictures through zlib. Main thread of the capture.
#pragma once

#include <stdint.h>

#include <vector>

// Scratch space reused from frame to frame.
struct PngScratch {
  std::vector<uint8_t> rows;  // filter byte + row, for every row
  std::vector<uint8_t> packed;  // the zlib stream
};

// rgb: width × height × 3 bytes, top row first. False if the file cannot be
// written.
bool WritePngRgb(const char* path, int width, int height, const uint8_t* rgb,
                 PngScratch* scratch);
