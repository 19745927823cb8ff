// Prints what mixing costs: ns per voice frame of MixVoices with 64 steady or
// ramping voices, and how many times faster than real time the 32-channel
// stress song renders through the loader, the tick engine and the offline
// renderer. Single-threaded; bench/peers compares the same song with
// libopenmpt and libxmp.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "audio/mixer.h"
#include "audio/offline_render.h"
#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"
#include "tests/support/mixer_songs/mixer_songs.h"
#include "tools/xm_bytes/xm_bytes.h"

namespace {

constexpr int32_t SAMPLE_RATE = 44100;
constexpr double RENDER_SECONDS = 60.0;
constexpr int32_t CHANNELS = 32;
constexpr double PI = 3.14159265358979323846;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// --- MixVoices alone --------------------------------------------------------

int16_t wave[4096 + 8];
// Every voice of the MixVoices runs points at this one sample, so the voices differ only in step,
// start position and gains.
Sample loop_sample;

// The sine has a period of 512 frames, so 4096 frames hold exactly 8 periods and the loop joins
// without a jump.
void SetUpVoices() {
  for (int i = 0; i < 4096; ++i) wave[i] = static_cast<int16_t>(12000.0 * sin(i * 2.0 * PI / 512.0));
  // A read one frame past the loop's end gets the value that the loop returns to.
  wave[4096] = wave[0];
  loop_sample.data = wave;
  loop_sample.length = 4096;
  loop_sample.loop_length = 4096;
  loop_sample.loop_kind = LOOP_FORWARD;
  loop_sample.bits = 16;
  memset(voices, 0, sizeof(voices));
  for (int i = 0; i < MIXED_VOICE_COUNT; ++i) {
    Voice* voice = &voices[i];
    voice->index = i;
    voice->sample = &loop_sample;
    voice->direction = DIRECTION_FORWARD;
    // Steps run from 0.3 for voice 0 to 2.631 for voice 63. Scaling by 2^32 makes them 32.32 fixed
    // point: voice 63 gets step_int 2 and the fraction 0.631 in step_frac.
    uint64_t step = static_cast<uint64_t>((0.3 + 0.037 * i) * 4294967296.0);
    voice->step_int = static_cast<uint32_t>(step >> 32);
    voice->step_frac = static_cast<uint32_t>(step);
    // The last start is 63 * 61 = 3843, still inside the 4096 frames.
    voice->pos_int = static_cast<uint32_t>(i * 61);
    // Target, ramp target and applied gain (× 256) all agree and the memset left ramp_remaining at
    // 0, so no voice has a gain change pending. This is the steady case.
    voice->volume_left = voice->ramp_target_left = 40 + i;
    voice->volume_right = voice->ramp_target_right = 100 - i;
    voice->current_left = voice->volume_left * 256;
    voice->current_right = voice->volume_right * 256;
  }
}

// Setting the voices up again keeps one run's positions and gains out of the next.
void BenchMixVoices(bool ramping) {
  SetUpVoices();
  std::vector<float> block(2 * static_cast<size_t>(block_frames));
  const int blocks = 2000;
  auto start = std::chrono::steady_clock::now();
  for (int b = 0; b < blocks; ++b) {
    // Even and odd voices take opposite targets and swap each block, so half ramp up while half
    // ramp down. Only the left gain changes.
    if (ramping) {
      // A new target on every voice every block: each block starts a ramp.
      for (int i = 0; i < MIXED_VOICE_COUNT; ++i) voices[i].volume_left = (b + i) % 2 == 0 ? 30 : 120;
    }
    // The clear is inside the timed loop, so its cost is part of the figure.
    memset(block.data(), 0, block.size() * sizeof(float));
    MixVoices(block.data(), block_frames);
  }
  double seconds = SecondsSince(start);
  // With 884 frames a block this is 2000 * 884 * 64 = 113,152,000 voice frames, so a run of 1 s
  // would print 8.84 ns.
  double voice_frames = static_cast<double>(blocks) * block_frames * MIXED_VOICE_COUNT;
  printf("MixVoices, 64 %s voices: %.2f ns per voice frame (%.1f x real time for 64 voices)\n",
         ramping ? "ramping" : "steady", seconds * 1e9 / voice_frames,
         blocks * block_frames / static_cast<double>(SAMPLE_RATE) / seconds);
}

// --- the stress song --------------------------------------------------------

const int32_t RENDER_FRAMES = static_cast<int32_t>(RENDER_SECONDS * SAMPLE_RATE);

void Report(const char* who, double seconds, double peak) {
  printf("%-26s %6.3f s for %.0f s of sound: %7.1f x real time (peak %.0f)\n", who, seconds, RENDER_SECONDS,
         RENDER_SECONDS / seconds, peak);
}

void BenchOurs(const std::vector<uint8_t>& bytes) {
  Module* module = LoadModuleFromBytes(bytes);
  if (module == nullptr) {
    printf("snowfield: the song did not load\n");
    return;
  }
  OfflineRender render;
  if (!BeginOfflineRender(&render, module)) return;
  std::vector<int16_t> out(2 * static_cast<size_t>(render.block_frames));
  int active_max = 0;
  int32_t peak = 0;
  auto start = std::chrono::steady_clock::now();
  // Whole blocks only: at 884 frames, 2994 blocks give 2,646,696 frames for the 2,646,000 asked,
  // while Report still counts 60 s.
  for (int32_t done = 0; done < RENDER_FRAMES; done += render.block_frames) {
    RenderOfflineBlock(&render, out.data());
    int active = 0;
    for (int i = 0; i < MIXED_VOICE_COUNT; ++i) active += voices[i].sample != nullptr ? 1 : 0;
    if (active > active_max) active_max = active;
    // Negating an int16_t happens in int, so -32768 counts as a peak of 32768 and does not
    // overflow.
    for (int16_t value : out) peak = value > peak ? value : (-value > peak ? -value : peak);
  }
  // Taken before the teardown; loading came before the start, so neither is timed.
  double seconds = SecondsSince(start);
  EndOfflineRender(&render);
  FreeModule(module);
  char who[64];
  snprintf(who, sizeof(who), "snowfield (%d voices max)", active_max);
  Report(who, seconds, peak);
}

}  // namespace

int main() {
  // The rate must be set before the derived values are computed, and both before any mixing.
  output_rate = SAMPLE_RATE;
  ComputeOutputDerivedValues();
  BenchMixVoices(false);
  BenchMixVoices(true);

  std::vector<uint8_t> bytes = BuildStressSong();
  printf("stress song: %d channels, %zu bytes of XM, rendering %.0f s at %d Hz, 16-bit stereo\n", CHANNELS, bytes.size(),
         RENDER_SECONDS, SAMPLE_RATE);
  BenchOurs(bytes);
  return 0;
}
