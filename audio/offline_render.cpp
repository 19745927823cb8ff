// The offline renderer: ResetPlayback, then blocks of block_frames frames
// through MixModuleFrames and ConvertToPcm16, as FillNextBlock does for the
// ring. Caller's thread; depends on the mixing loop, the mixer and GlobalAlloc.
#include "audio/offline_render.h"

#include <string.h>

#include "audio/mix_loop.h"
#include "audio/mixer.h"
#include "audio/output_settings.h"
#include "shell/platform/platform.h"

bool BeginOfflineRender(OfflineRender* render, Module* module) {
  return BeginOfflineRenderAt(render, module, 0);
}

// The record is zeroed without freeing anything, so a render already begun must go through
// EndOfflineRender first.
bool BeginOfflineRenderAt(OfflineRender* render, Module* module, int32_t start_order) {
  if (render == nullptr) return false;
  memset(render, 0, sizeof(*render));
  if (module == nullptr) return false;
  ResetPlayback(module);
  MoveToStartOrder(module, start_order);
  // Copied after the reset, so buffer sizes and block length agree for the whole render. At 44100
  // Hz, 882 frames round up to 884.
  render->block_frames = block_frames;
  render->mix_block = static_cast<float*>(GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(block_frames) * 2 * sizeof(float)));
  render->pcm_block = static_cast<int16_t*>(GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(block_frames) * 2 * sizeof(int16_t)));
  // One allocation may have succeeded alone; EndOfflineRender frees whichever is there.
  if (render->mix_block == nullptr || render->pcm_block == nullptr) {
    EndOfflineRender(render);
    return false;
  }
  // Set last, since a non-null module is what marks the render as begun.
  render->module = module;
  return true;
}

// Leaves pcm_frames_left alone: a direct call while RenderOfflineFrames still holds frames back
// puts the newer block out ahead of them.
int32_t RenderOfflineBlock(OfflineRender* render, int16_t* out) {
  if (render == nullptr || render->module == nullptr || out == nullptr) return 0;
  memset(render->mix_block, 0, static_cast<size_t>(render->block_frames) * 2 * sizeof(float));
  MixModuleFrames(render->module, render->mix_block, render->block_frames);
  ConvertToPcm16(out, render->mix_block, render->block_frames);
  render->blocks_rendered += 1;
  return render->block_frames;
}

// With blocks of 884, a first call for 1000 frames copies 884, renders again, copies 116 and keeps
// 768; the next call reads on from sample 232 of pcm_block.
int32_t RenderOfflineFrames(OfflineRender* render, int16_t* out, int32_t frames) {
  if (render == nullptr || render->module == nullptr || out == nullptr || frames <= 0) return 0;
  int32_t written = 0;
  while (written < frames) {
    if (render->pcm_frames_left == 0) {
      RenderOfflineBlock(render, render->pcm_block);
      render->pcm_frames_left = render->block_frames;
    }
    int32_t n = frames - written;
    if (n > render->pcm_frames_left) n = render->pcm_frames_left;
    const int16_t* from = render->pcm_block + 2 * (render->block_frames - render->pcm_frames_left);
    memcpy(out + 2 * written, from, static_cast<size_t>(n) * 2 * sizeof(int16_t));
    render->pcm_frames_left -= n;
    written += n;
  }
  return written;
}

// Zeroing the record makes a second call do nothing and later render calls return 0.
void EndOfflineRender(OfflineRender* render) {
  if (render == nullptr) return;
  if (render->mix_block != nullptr) GlobalFree(render->mix_block);
  if (render->pcm_block != nullptr) GlobalFree(render->pcm_block);
  memset(render, 0, sizeof(*render));
}
