// The WAVE writer: a 44-byte RIFF header, then the samples as they come; the
// two size fields are patched on close. Main thread; C stdio only.
#include "tools/capture/wav_file.h"

#include <string.h>

namespace {

// Writes 16-bit stereo sound whose length is not known until the end. Opening puts down a header
// with sizes of zero, each append adds samples and counts frames, and closing goes back to write
// the header again with the real sizes. Until then the file's header claims that it holds no
// sound.
constexpr int HEADER_BYTES = 44;
constexpr int BYTES_PER_FRAME = 4;

void PutLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void FillHeader(uint8_t* header, int rate, uint32_t data_bytes) {
  memcpy(header, "RIFF", 4);
  // Counts everything after the first 8 bytes: 1000 frames are 4000 bytes of data, which gives
  // 4036 here.
  PutLe(header + 4, 36 + data_bytes, 4);
  memcpy(header + 8, "WAVEfmt ", 8);
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);  // PCM
  PutLe(header + 22, 2, 2);  // channels
  PutLe(header + 24, static_cast<uint32_t>(rate), 4);
  // Bytes per second: 44100 frames of 4 bytes make 176,400.
  PutLe(header + 28, static_cast<uint32_t>(rate) * BYTES_PER_FRAME, 4);
  PutLe(header + 32, BYTES_PER_FRAME, 2);
  PutLe(header + 34, 16, 2);
  memcpy(header + 36, "data", 4);
  PutLe(header + 40, data_bytes, 4);
}

}  // namespace

bool OpenWavFile(WavFile* wav, const char* path, int rate) {
  *wav = WavFile{nullptr, 0, rate};
  wav->file = fopen(path, "wb");
  if (wav->file == nullptr) return false;
  uint8_t header[HEADER_BYTES];
  FillHeader(header, rate, 0);
  if (fwrite(header, 1, HEADER_BYTES, wav->file) != HEADER_BYTES) {
    fclose(wav->file);
    wav->file = nullptr;
    return false;
  }
  return true;
}

bool AppendWavFrames(WavFile* wav, const int16_t* samples, int64_t frames) {
  if (wav->file == nullptr) return false;
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are written as they lie");
  // A frame is one left and one right sample, so 10 frames are 20 values or 40 bytes.
  size_t bytes = static_cast<size_t>(frames) * BYTES_PER_FRAME;
  if (fwrite(samples, 1, bytes, wav->file) != bytes) return false;
  wav->frames += frames;
  return true;
}

bool CloseWavFile(WavFile* wav) {
  if (wav->file == nullptr) return false;
  uint8_t header[HEADER_BYTES];
  FillHeader(header, wav->rate, static_cast<uint32_t>(wav->frames * BYTES_PER_FRAME));
  // The new header has the same 44 bytes as the first one, so it covers that and leaves the
  // samples alone.
  bool ok = fseek(wav->file, 0, SEEK_SET) == 0 &&
            fwrite(header, 1, HEADER_BYTES, wav->file) == HEADER_BYTES;
  // Closes the file even when the header could not be written. The null pointer then makes a
  // second close or a late append return false.
  ok = fclose(wav->file) == 0 && ok;
  wav->file = nullptr;
  return ok;
}
