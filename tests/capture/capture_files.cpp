// PNG and WAV readers for the capture tests; zlib inflates the PNG data.
#include "tests/capture/capture_files.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

namespace {

// Both readers load the whole file, check it against the one layout they accept, then copy the
// pixels or samples out. PNG integers are big-endian and WAV ones little-endian, hence the
// separate byte helpers. An output may be partly filled when a reader returns false, so its
// contents count only after true.
uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// An empty file gives true with no bytes; false means the file could not be opened.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  fclose(file);
  return true;
}

bool ReadCapturePng(const std::string& path, RgbImage* image) {
  std::vector<uint8_t> file;
  // 8 signature bytes plus a full IHDR chunk: length 4, type 4, data 13, CRC 4.
  if (!ReadWholeFile(path, &file) || file.size() < 8 + 25 ||
      memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) != 0) {
    return false;
  }
  std::vector<uint8_t> packed;
  size_t at = 8;
  bool header_ok = false;
  // Each chunk has 12 bytes around its data, so an IHDR at 8 moves on to 8 + 12 + 13 = 33.
  while (at + 12 <= file.size()) {
    uint32_t size = Be32(&file[at]);
    if (at + 12 + size > file.size()) return false;
    const uint8_t* type = &file[at + 4];
    const uint8_t* data = &file[at + 8];
    if (memcmp(type, "IHDR", 4) == 0 && size == 13) {
      image->width = static_cast<int>(Be32(data));
      image->height = static_cast<int>(Be32(data + 4));
      // Bit depth 8, colour type 2 (RGB), not interlaced: the row arithmetic below relies on all
      // three.
      header_ok = data[8] == 8 && data[9] == 2 && data[12] == 0;
    } else if (memcmp(type, "IDAT", 4) == 0) {
      // The IDAT chunks are pieces of one zlib stream, so they are joined before inflating.
      packed.insert(packed.end(), data, data + size);
    }
    at += 12 + size;
  }
  if (!header_ok || image->width <= 0 || image->height <= 0) return false;
  const size_t row = static_cast<size_t>(image->width) * 3;
  // A filter byte precedes each row: 320x200 needs 961 * 200 = 192200 bytes.
  std::vector<uint8_t> rows((row + 1) * image->height);
  uLongf rows_size = static_cast<uLongf>(rows.size());
  // rows_size goes in as the capacity and returns as the inflated length; too little data still
  // gives Z_OK, so the length is compared too.
  if (uncompress(rows.data(), &rows_size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rows_size != rows.size()) {
    return false;
  }
  image->rgb.resize(row * image->height);
  for (int y = 0; y < image->height; ++y) {
    if (rows[(row + 1) * y] != 0) return false;  // the capture writes unfiltered rows
    memcpy(&image->rgb[row * y], &rows[(row + 1) * y + 1], row);
  }
  return true;
}

bool ReadWav(const std::string& path, WavSound* sound) {
  std::vector<uint8_t> file;
  // Finding "data" at 36 fixes the header at 44 bytes, with no other chunk in between.
  if (!ReadWholeFile(path, &file) || file.size() < 44 || memcmp(file.data(), "RIFF", 4) != 0 ||
      memcmp(&file[8], "WAVEfmt ", 8) != 0 || memcmp(&file[36], "data", 4) != 0) {
    return false;
  }
  sound->channels = Le16(&file[22]);
  sound->rate = static_cast<int>(Le32(&file[24]));
  sound->bits = Le16(&file[34]);
  uint32_t data_bytes = Le32(&file[40]);
  // The RIFF size leaves out its own first 8 bytes, hence 36 against 44; truncated files and
  // trailing bytes are both refused.
  if (Le32(&file[4]) != 36 + data_bytes || 44 + static_cast<size_t>(data_bytes) != file.size()) {
    return false;
  }
  sound->samples.resize(data_bytes / 2);
  memcpy(sound->samples.data(), &file[44], sound->samples.size() * 2);
  return true;
}
