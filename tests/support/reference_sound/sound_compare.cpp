// sound_compare: a recording of what a sink played against the reference
// render of the same song (openmpt_render), by the differential test's
// metric: from SKIP seconds after the recording's first sound, LENGTH seconds
// of it are found in the reference (level contour, then samples) and their
// level-weighted window spectra and levels compared after matching the
// overall level. Prints one line; exit 1 when it does not sound like the
// reference. Test tool, one thread.
//
// Usage: sound_compare REFERENCE.wav RECORDING(.wav|.raw) [--skip S] [--length S]
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tests/support/reference_sound/reference_render.h"
#include "tests/support/reference_sound/spectral_compare.h"

namespace {

constexpr double MIN_COSINE = SOUND_MIN_COSINE;
constexpr double MAX_LEVEL_ERROR = SOUND_MAX_LEVEL_ERROR;

int Compare(const std::string& reference_path, const std::string& recording_path, double skip, double length) {
  StereoSound reference, recording;
  std::string error;
  if (!ReadSoundFile(reference_path, &reference, &error) || !ReadSoundFile(recording_path, &recording, &error)) {
    fprintf(stderr, "sound_compare: %s\n", error.c_str());
    return 2;
  }
  int64_t first_sound = 0;
  while (first_sound < recording.Frames() && fabs(recording.samples[static_cast<size_t>(2 * first_sound)]) < 1e-4 &&
         fabs(recording.samples[static_cast<size_t>(2 * first_sound + 1)]) < 1e-4) {
    ++first_sound;
  }
  const int64_t start = first_sound + static_cast<int64_t>(skip * REFERENCE_RATE);
  const int64_t frames = static_cast<int64_t>(length * REFERENCE_RATE);
  if (start + frames > recording.Frames()) {
    printf("FAIL: the recording holds %.2f s of sound from its first, less than %.2f + %.2f s\n",
           static_cast<double>(recording.Frames() - first_sound) / REFERENCE_RATE, skip, length);
    return 1;
  }
  const int64_t offset = AlignRecording(reference, recording, start, frames, reference.Frames() - frames);
  if (offset < 0) {
    printf("FAIL: the recording does not fit in the reference\n");
    return 1;
  }
  const StereoSound heard = SoundPiece(recording, start, frames);
  const StereoSound meant = SoundPiece(reference, offset, frames);
  const double heard_level = SoundLevel(heard, -1);
  const double gain = heard_level > 0.0 ? SoundLevel(meant, -1) / heard_level : 1.0;
  const SoundMatch match = CompareSounds(meant, heard, gain);
  const bool pass = match.cosine >= MIN_COSINE && match.level_error <= MAX_LEVEL_ERROR;
  printf("%s: recording from %.3f s (first sound at %.3f s) found at %.3f s of the reference; over %.2f s: cosine "
         "%.3f (>= %.2f), level error %.3f (<= %.2f), gain %.3f\n",
         pass ? "pass" : "FAIL", static_cast<double>(start) / REFERENCE_RATE,
         static_cast<double>(first_sound) / REFERENCE_RATE, static_cast<double>(offset) / REFERENCE_RATE, length,
         match.cosine, MIN_COSINE, match.level_error, MAX_LEVEL_ERROR, gain);
  return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: sound_compare REFERENCE.wav RECORDING [--skip SECONDS] [--length SECONDS]\n");
    return 2;
  }
  double skip = 0.5, length = 8.0;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--skip") == 0) {
      skip = atof(argv[i + 1]);
    } else if (strcmp(argv[i], "--length") == 0) {
      length = atof(argv[i + 1]);
    } else {
      fprintf(stderr, "sound_compare: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  return Compare(argv[1], argv[2], skip, length);
}
