// PNG files from RGBA pixels, with stored (uncompressed) deflate blocks: large
// but readable by any viewer. Test and bench code only.
#pragma once

#include <stdint.h>

// rgba: width * height * 4 bytes, top row first. Returns false if the file
// cannot be written.
bool WritePng(const char* path, int width, int height, const uint8_t* rgba);
