// The fast mixer's paths that this machine runs, for tests that compare each
// against the reference. Test code, one thread.
#pragma once

#include <vector>

#include "audio/mixer_fast.h"

inline std::vector<MixerPath> FastPathsHere() {
  std::vector<MixerPath> paths;
  for (MixerPath path : {MIXER_PATH_PORTABLE, MIXER_PATH_SSE2, MIXER_PATH_AVX2}) {
    if (MixerPathHere(path)) paths.push_back(path);
  }
  return paths;
}
