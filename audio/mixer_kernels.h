// The inner loops of the fast voice mixer: one segment of one voice, with no
// bounds tested, in a portable form and (on x86) an SSE2 form that works two
// frames per pass and an AVX2 form that works four. Runs on the mixing loop's thread.
//
// Positions here are 32.32 values with the lowest fraction bit cleared:
// since every frame clears that bit before it adds the step, the position
// read at frame k of a segment is start + k × advance, where advance is the
// step with its lowest bit cleared, and the position after the last frame is
// the last one read plus the full step.
#pragma once

#include <stdint.h>

struct MixKernels {
  // Adds `frames` frames at fixed gains into `out` (interleaved stereo).
  void (*steady)(const int16_t* data, uint64_t start, uint64_t advance, int32_t frames, double gain_left,
                 double gain_right, float* out);
  // Adds `frames` frames whose gains start at *gain_left / *gain_right and
  // grow by the deltas after each frame; leaves the running gains behind.
  void (*ramp)(const int16_t* data, uint64_t start, uint64_t advance, int32_t frames, double* gain_left,
               double* gain_right, double delta_left, double delta_right, float* out);
};

extern const MixKernels PORTABLE_MIX_KERNELS;

// Every x86-64 build and the 32-bit Windows build (compiled for SSE2).
#if defined(__SSE2__)
#define SNOWFIELD_HAS_SSE2_KERNELS 1
extern const MixKernels SSE2_MIX_KERNELS;
#else
#define SNOWFIELD_HAS_SSE2_KERNELS 0
#endif

// x86 in both widths: the 32-bit Windows build picks them at run time too.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define SNOWFIELD_HAS_AVX2_KERNELS 1
extern const MixKernels AVX2_MIX_KERNELS;
#else
#define SNOWFIELD_HAS_AVX2_KERNELS 0
#endif
