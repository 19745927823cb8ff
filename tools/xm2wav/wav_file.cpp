// RIFF WAVE output of xm2wav: 44-byte header, little-endian samples, written
// to PATH.part and renamed to PATH at the end; a PATH that exists and is no
// regular file (/dev/null, a pipe) is written in place and never replaced or
// removed. Tool code, one thread.
#include "tools/xm2wav/wav_file.h"

#include <stdio.h>

#include <filesystem>
#include <system_error>

namespace {

void PutU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr int32_t CHANNELS = 2;
constexpr int32_t BYTES_PER_FRAME = 4;

void FillHeader(uint8_t* header, int32_t sample_rate, uint32_t data_bytes) {
  const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
  const int at[] = {0, 8, 12, 36};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) header[at[i] + k] = static_cast<uint8_t>(tags[i][k]);
  }
  PutU32(header + 4, 36 + data_bytes);
  PutU32(header + 16, 16);
  PutU16(header + 20, 1);  // PCM
  PutU16(header + 22, CHANNELS);
  PutU32(header + 24, static_cast<uint32_t>(sample_rate));
  PutU32(header + 28, static_cast<uint32_t>(sample_rate * BYTES_PER_FRAME));
  PutU16(header + 32, BYTES_PER_FRAME);
  PutU16(header + 34, 16);
  PutU32(header + 40, data_bytes);
}

}  // namespace

bool BeginWav(WavWriter* writer, const std::string& path, int32_t sample_rate) {
  writer->final_path = path;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  writer->in_place = !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
                     !std::filesystem::is_directory(status);
  writer->temporary_path = writer->in_place ? path : path + ".part";
  writer->sample_rate = sample_rate;
  writer->data_bytes = 0;
  writer->failed = false;
  writer->file = fopen(writer->temporary_path.c_str(), "wb");
  if (writer->file == nullptr) return false;
  uint8_t header[44] = {};
  FillHeader(header, sample_rate, 0);
  if (fwrite(header, 1, sizeof(header), writer->file) != sizeof(header)) writer->failed = true;
  return !writer->failed;
}

void WriteWavFrames(WavWriter* writer, const int16_t* frames, int32_t frame_count) {
  if (writer->file == nullptr || writer->failed || frame_count <= 0) return;
  uint8_t bytes[4096];
  int32_t done = 0;
  while (done < frame_count) {
    int32_t n = frame_count - done;
    if (n > 1024) n = 1024;
    for (int32_t i = 0; i < 2 * n; ++i) PutU16(bytes + 2 * i, static_cast<uint16_t>(frames[2 * done + i]));
    if (fwrite(bytes, 1, static_cast<size_t>(n) * BYTES_PER_FRAME, writer->file) !=
        static_cast<size_t>(n) * BYTES_PER_FRAME) {
      writer->failed = true;
      return;
    }
    writer->data_bytes += static_cast<uint32_t>(n) * BYTES_PER_FRAME;
    done += n;
  }
}

bool FinishWav(WavWriter* writer) {
  if (writer->file == nullptr) return false;
  if (!writer->failed) {
    uint8_t header[44] = {};
    FillHeader(header, writer->sample_rate, writer->data_bytes);
    // A stream cannot be rewound: its header keeps the sizes unknown (0).
    if (fseek(writer->file, 0, SEEK_SET) != 0) {
      if (!writer->in_place) writer->failed = true;
    } else if (fwrite(header, 1, sizeof(header), writer->file) != sizeof(header)) {
      writer->failed = true;
    }
  }
  if (fclose(writer->file) != 0) writer->failed = true;
  writer->file = nullptr;
  if (writer->in_place) return !writer->failed;
  // std::filesystem::rename replaces an existing PATH on Windows too, where
  // the C library's rename refuses to.
  std::error_code error;
  if (!writer->failed) std::filesystem::rename(writer->temporary_path, writer->final_path, error);
  if (writer->failed || error) {
    remove(writer->temporary_path.c_str());
    return false;
  }
  return true;
}

void AbandonWav(WavWriter* writer) {
  if (writer->file != nullptr) fclose(writer->file);
  writer->file = nullptr;
  if (!writer->in_place) remove(writer->temporary_path.c_str());
}
