// Renders a Module to 16-bit stereo away from any device, block by block
// exactly as the output ring is filled, so its bytes equal what the ring
// holds. For tools (xm2wav) and tests; runs on the caller's thread. It uses
// the one voice table and channel table: never render while the ring plays.
#pragma once

#include <stdint.h>

struct Module;

struct OfflineRender {
  Module* module;
  float* mix_block;  // block_frames stereo float frames, allocated at begin
  int16_t* pcm_block;  // the last rendered block as 16-bit stereo
  int32_t block_frames;  // frames per block, as in the ring
  int32_t pcm_frames_left;  // frames of pcm_block not yet handed out
  int64_t blocks_rendered;
};

// Resets the song and the voices as a playback start does and allocates the
// buffers. False (and a zeroed record) for a null module or no memory.
bool BeginOfflineRender(OfflineRender* render, Module* module);
// As BeginOfflineRender, from row 0 of `start_order`, as StartPlaybackAt
// plays it.
bool BeginOfflineRenderAt(OfflineRender* render, Module* module, int32_t start_order);

// Renders the next block of render->block_frames frames into `out`
// (2 × block_frames samples). After it the Module's order, row, tick and
// elapsed_ms stand as the ring's SyncEntry for that block would record them.
// Returns the frames written: block_frames, or 0 when the render is not begun.
int32_t RenderOfflineBlock(OfflineRender* render, int16_t* out);

// Writes `frames` frames into `out`, rendering blocks as needed and keeping
// the rest of a block for the next call, so any chunking gives the same bytes.
// Returns the frames written.
int32_t RenderOfflineFrames(OfflineRender* render, int16_t* out, int32_t frames);

// Frees the buffers and zeroes the record; the Module stays the caller's.
void EndOfflineRender(OfflineRender* render);
