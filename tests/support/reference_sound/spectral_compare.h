// Compares two renders of a song by what a listener hears: spectra of
// 2048-frame windows (left and right side by side), weighted by level, and
// the level of each window after the two renders' overall levels are matched.
// Also finds where a recording of a sink starts within a render. Test code,
// one thread; reads files through pcm_blocks' pcm_files.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

constexpr int32_t SPECTRUM_WINDOW_FRAMES = 2048;
constexpr int32_t SPECTRUM_HOP_FRAMES = 1024;
// What "sounds like the reference" means, for the differential test and the
// sink checks alike.
constexpr double SOUND_MIN_COSINE = 0.95;
constexpr double SOUND_MAX_LEVEL_ERROR = 0.15;

// Interleaved stereo floats, -1..1.
struct StereoSound {
  std::vector<float> samples;  // 2 × frames
  int64_t Frames() const { return static_cast<int64_t>(samples.size() / 2); }
};

// A WAVE file of 16-bit stereo or a raw s16le stereo recording.
bool ReadSoundFile(const std::string& path, StereoSound* sound, std::string* error);

StereoSound SoundFromPcm(const std::vector<int16_t>& pcm);
// Frames as pcm_files reads them: left in the low half of each word.
StereoSound SoundFromPackedFrames(const std::vector<uint32_t>& frames);

struct SoundMatch {
  double cosine;  // level-weighted mean of each window's spectral cosine
  double level_error;  // sum |ours − reference| of window levels / sum of reference levels
  double reference_level;  // RMS of the reference over the compared frames
  double ours_level;  // RMS of ours, after the gain
  int64_t frames;  // compared (the shorter of the two)
};

// RMS over both sides of the first `frames` frames (all when negative).
double SoundLevel(const StereoSound& sound, int64_t frames);

// One window of a comparison, for a trace of where two renders part.
struct WindowMatch {
  int64_t start;  // frame
  double cosine;
  double reference_left, reference_right;  // RMS of each side
  double ours_left, ours_right;  // after the gain
  double reference_peak_hz, ours_peak_hz;  // the strongest bin of the mid channel
};

// `ours` is scaled by `gain` before the comparison (the overall level match).
// `windows`, when not null, receives every window's figures.
SoundMatch CompareSounds(const StereoSound& reference, const StereoSound& ours, double gain,
                         std::vector<WindowMatch>* windows = nullptr);

// The offset into `reference` at which `recording` (from its frame
// `recording_start`, `frames` long) fits best, searched over 0..max_offset by
// the windows' level contour and refined on the samples; -1 if the recording
// is too short.
int64_t AlignRecording(const StereoSound& reference, const StereoSound& recording, int64_t recording_start,
                       int64_t frames, int64_t max_offset);

// A piece of a sound: frames [start, start + frames), cut at its end.
StereoSound SoundPiece(const StereoSound& sound, int64_t start, int64_t frames);
