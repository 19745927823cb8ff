// libopenmpt run as the reference player (see reference_render.h). Test code.
#include "tests/support/reference_sound/reference_render.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

namespace {

// Plays a song through libopenmpt and collects its samples, the length of one pass and the length
// of its last row. RenderReference sets interpolation, repeat count and muting before the first
// read, then pulls chunks of at most this many frames until the library has no more or the time
// limit is reached. A render that hits the limit seeks near the end afterwards, just to learn the
// row length. The module handle lives within one call and is destroyed on every return after
// loading succeeds.
constexpr int32_t CHUNK_FRAMES = 1024;

}  // namespace

bool RenderReference(const std::vector<uint8_t>& song, int32_t solo, double max_seconds, ReferenceRender* out,
                     std::string* error) {
  *out = ReferenceRender{};
  int code = 0;
  const char* message = nullptr;
  openmpt_module_ext* ext = openmpt_module_ext_create_from_memory(song.data(), song.size(), nullptr, nullptr, nullptr,
                                                                  nullptr, &code, &message, nullptr);
  if (ext == nullptr) {
    *error = std::string("libopenmpt cannot load the song: ") + (message != nullptr ? message : "no reason given");
    // The text has been copied into *error by now, so the library's string can go.
    openmpt_free_string(message);
    return false;
  }
  openmpt_free_string(message);
  openmpt_module* module = openmpt_module_ext_get_module(ext);
  openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);  // linear
  openmpt_module_set_repeat_count(module, 0);  // once through
  out->channels = openmpt_module_get_num_channels(module);
  out->pass_seconds = openmpt_module_get_duration_seconds(module);
  if (solo >= 0) {
    openmpt_module_ext_interface_interactive interactive = {};
    if (openmpt_module_ext_get_interface(ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive,
                                         sizeof interactive) == 0 ||
        solo >= out->channels) {
      *error = "libopenmpt cannot solo channel " + std::to_string(solo);
      openmpt_module_ext_destroy(ext);
      return false;
    }
    for (int32_t c = 0; c < out->channels; ++c) interactive.set_channel_mute_status(ext, c, c == solo ? 0 : 1);
  }
  // 1.5 s gives 66150 frames, the 0.5 rounding to the nearest. Without a limit, only the end of
  // the song stops the loop.
  const int64_t limit = max_seconds > 0.0 ? static_cast<int64_t>(max_seconds * REFERENCE_RATE + 0.5) : INT64_MAX;
  int16_t chunk[2 * CHUNK_FRAMES];
  int64_t done = 0;
  out->pass_frames = -1;
  while (done < limit) {
    // The last request shrinks so that the render stops exactly at the limit: 2500 frames are
    // asked for as 1024, 1024 and 452.
    const int64_t want = limit - done < CHUNK_FRAMES ? limit - done : CHUNK_FRAMES;
    const size_t got = openmpt_module_read_interleaved_stereo(module, REFERENCE_RATE, static_cast<size_t>(want), chunk);
    // Only this exit sets pass_frames; reaching the limit leaves it at -1. A render of 445410
    // frames gives a pass of 441000.
    if (got == 0) {
      out->pass_frames = done > REFERENCE_TAIL_FRAMES ? done - REFERENCE_TAIL_FRAMES : 0;
      break;
    }
    const int32_t speed = openmpt_module_get_current_speed(module), tempo = openmpt_module_get_current_tempo(module);
    // Each chunk overwrites the value, so the last one read decides. Speed 6 at tempo 125 gives
    // 0.12 s.
    if (speed > 0 && tempo > 0) out->last_row_seconds = speed * 2.5 / tempo;
    out->pcm.insert(out->pcm.end(), chunk, chunk + 2 * got);
    done += static_cast<int64_t>(got);
  }
  if (done >= limit && max_seconds > 0.0) {
    // Cut short: the row length where the pass ends.
    openmpt_module_set_position_seconds(module, out->pass_seconds > 0.05 ? out->pass_seconds - 0.05 : 0.0);
    // These 16 frames are not added to the pcm; the read has the library play at the new position
    // before speed and tempo are asked for.
    openmpt_module_read_interleaved_stereo(module, REFERENCE_RATE, 16, chunk);
    const int32_t speed = openmpt_module_get_current_speed(module), tempo = openmpt_module_get_current_tempo(module);
    if (speed > 0 && tempo > 0) out->last_row_seconds = speed * 2.5 / tempo;
  }
  openmpt_module_ext_destroy(ext);
  return true;
}
