// sound_compare: a recording of what a sink played against the reference
// render of the same song (openmpt_render), by the differential test's
// metric: from SKIP seconds after the recording's first sound, LENGTH seconds
// of it are found in the reference (level contour, then samples) and their
// level-weighted window spectra and levels compared after matching the
// overall level. Each second of it is found again near where the one before
// ended: a sink plays silence while a late client (Wine's winmm on a busy
// machine) has not written, and the sound goes on that much later; nothing
// is lost, so what follows is compared where it is. Prints one line; exit 1
// when it does not sound like the reference. Test tool, one thread.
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
constexpr int64_t PIECE_FRAMES = REFERENCE_RATE;
// Silence put in moves what follows later in the recording; each piece is
// looked for within 100 ms of where the one before ended (either side: the
// whole stretch's first fit is pulled off its start by a later silence).
constexpr int64_t SEARCH_FRAMES = REFERENCE_RATE / 10;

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
  const double heard_level = SoundLevel(SoundPiece(recording, start, frames), -1);
  const double gain = heard_level > 0.0 ? SoundLevel(SoundPiece(reference, offset, frames), -1) / heard_level : 1.0;
  // Second by second, each found near where the one before ended; the
  // figures are weighted by the reference's level.
  double cosine_sum = 0.0, level_error_sum = 0.0, weight_sum = 0.0;
  int64_t expected = offset, largest_shift = 0;
  for (int64_t done = 0; done < frames; done += PIECE_FRAMES) {
    const int64_t piece_frames = frames - done < PIECE_FRAMES ? frames - done : PIECE_FRAMES;
    const int64_t search_from = expected - SEARCH_FRAMES > 0 ? expected - SEARCH_FRAMES : 0;
    const StereoSound near = SoundPiece(reference, search_from, piece_frames + 2 * SEARCH_FRAMES);
    int64_t found = AlignRecording(near, recording, start + done, piece_frames, near.Frames() - piece_frames);
    found = found < 0 ? expected : found + search_from;
    const int64_t shift = found > expected ? found - expected : expected - found;
    if (shift > largest_shift) largest_shift = shift;
    const SoundMatch piece = CompareSounds(SoundPiece(reference, found, piece_frames),
                                           SoundPiece(recording, start + done, piece_frames), gain);
    const double weight = piece.reference_level * static_cast<double>(piece.frames);
    cosine_sum += piece.cosine * weight;
    level_error_sum += piece.level_error * weight;
    weight_sum += weight;
    expected = found + piece_frames;
  }
  const double cosine = weight_sum > 0.0 ? cosine_sum / weight_sum : 0.0;
  const double level_error = weight_sum > 0.0 ? level_error_sum / weight_sum : 1.0;
  const bool pass = cosine >= MIN_COSINE && level_error <= MAX_LEVEL_ERROR;
  printf("%s: recording from %.3f s (first sound at %.3f s) found at %.3f s of the reference; over %.2f s: cosine "
         "%.3f (>= %.2f), level error %.3f (<= %.2f), gain %.3f; each second found again, the largest shift %.1f ms\n",
         pass ? "pass" : "FAIL", static_cast<double>(start) / REFERENCE_RATE,
         static_cast<double>(first_sound) / REFERENCE_RATE, static_cast<double>(offset) / REFERENCE_RATE, length,
         cosine, MIN_COSINE, level_error, MAX_LEVEL_ERROR, gain, 1000.0 * static_cast<double>(largest_shift) / REFERENCE_RATE);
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
