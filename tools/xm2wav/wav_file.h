// Writes 16-bit stereo PCM as a RIFF WAVE file, through a temporary name that
// is renamed into place only when everything was written; a device or pipe
// is written in place. Tool code.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

struct WavWriter {
  FILE* file;
  std::string final_path;
  std::string temporary_path;
  int32_t sample_rate;
  uint32_t data_bytes;
  bool failed;
  bool in_place;  // PATH is a device or pipe: no temporary name, no rename
};

bool BeginWav(WavWriter* writer, const std::string& path, int32_t sample_rate);
void WriteWavFrames(WavWriter* writer, const int16_t* frames, int32_t frame_count);
// Completes the header and renames the file into place; false (and no file
// left behind) when any write failed.
bool FinishWav(WavWriter* writer);
// Removes the temporary file.
void AbandonWav(WavWriter* writer);
