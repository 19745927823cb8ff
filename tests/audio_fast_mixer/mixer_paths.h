// The fast mixer's paths that this machine runs, for tests that compare each
// against the reference. Test code, one thread.
#pragma once

#include <vector>

#include "audio/mixer_fast.h"

inline std::vector<MixerPath> FastPathsHere() {
  std::vector<MixerPath> paths = {MIXER_PATH_PORTABLE};
  if (BestMixerPath() == MIXER_PATH_AVX2) paths.push_back(MIXER_PATH_AVX2);
  return paths;
}
