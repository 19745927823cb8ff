// A WAVE file of 16-bit stereo PCM written front to back, its sizes filled
// in at the end. Main thread of the capture.
#pragma once

#include <stdint.h>
#include <stdio.h>

struct WavFile {
  FILE* file;
  int64_t frames;  // written so far
  int rate;
};

// Creates (or truncates) `path` with a header for `rate` Hz. False if it
// cannot be written.
bool OpenWavFile(WavFile* wav, const char* path, int rate);
// Appends `frames` interleaved left/right frames (little-endian on disk).
bool AppendWavFrames(WavFile* wav, const int16_t* samples, int64_t frames);
// Writes the final sizes and closes. False on any write error.
bool CloseWavFile(WavFile* wav);
