// Whole songs rendered through the offline renderer with the reference mixer
// and with each fast path: every float of every mixed block, the PCM and the
// voice table at the end must be the same bits.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "audio/mixer_fast.h"
#include "audio/offline_render.h"
#include "audio/voice.h"
#include "replayer/module.h"
#include "tests/audio_fast_mixer/mixer_paths.h"
#include "tests/support/mixer_songs/mixer_songs.h"
#include "tools/xm_bytes/xm_bytes.h"

namespace {

struct Rendered {
  std::vector<float> floats;
  std::vector<int16_t> pcm;
  std::vector<Voice> final_voices;
};

bool Render(const std::vector<uint8_t>& bytes, MixerPath path, int blocks, Rendered* out) {
  if (!SelectMixerPath(path)) return false;
  Module* module = LoadModuleFromBytes(bytes);
  if (module == nullptr) return false;
  OfflineRender render;
  if (!BeginOfflineRender(&render, module)) {
    FreeModule(module);
    return false;
  }
  const size_t samples = 2 * static_cast<size_t>(render.block_frames);
  out->floats.resize(samples * blocks);
  out->pcm.resize(samples * blocks);
  for (int b = 0; b < blocks; ++b) {
    RenderOfflineBlock(&render, &out->pcm[samples * b]);
    memcpy(&out->floats[samples * b], render.mix_block, samples * sizeof(float));
  }
  // Sample pointers lead into this load's own allocations: keep only whether
  // each voice plays, and every other field.
  out->final_voices.assign(voices, voices + MIXED_VOICE_COUNT);
  for (Voice& voice : out->final_voices) voice.sample = voice.sample != nullptr ? &silent_sample : nullptr;
  EndOfflineRender(&render);
  FreeModule(module);
  return true;
}

// First float whose bits differ, or -1.
long FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(a.size() < b.size() ? a.size() : b.size());
}

void ExpectSameAsReference(const char* name, const std::vector<uint8_t>& bytes, int blocks) {
  Rendered reference;
  ASSERT_TRUE(Render(bytes, MIXER_PATH_REFERENCE, blocks, &reference)) << name;
  for (MixerPath path : FastPathsHere()) {
    Rendered fast;
    ASSERT_TRUE(Render(bytes, path, blocks, &fast)) << name;
    const long at = FirstDifference(reference.floats, fast.floats);
    EXPECT_EQ(at, -1) << name << ", " << MixerPathName(path) << ": first differing float at frame " << at / 2
                      << (at >= 0 ? " " : "") << (at >= 0 ? (at % 2 == 0 ? "left" : "right") : "");
    EXPECT_TRUE(reference.pcm == fast.pcm) << name << ", " << MixerPathName(path);
    EXPECT_EQ(memcmp(reference.final_voices.data(), fast.final_voices.data(), MIXED_VOICE_COUNT * sizeof(Voice)), 0)
        << name << ", " << MixerPathName(path);
  }
  SelectMixerPath(BestMixerPath());
}

TEST(FastMixerSongs, IntroSongMatchesTheReference) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(SNOWFIELD_SONG_XM, &bytes)) << SNOWFIELD_SONG_XM;
  ExpectSameAsReference("intro song", bytes, 3000);  // 60 s: the song and its restart
}

TEST(FastMixerSongs, StressSongMatchesTheReference) {
  ExpectSameAsReference("stress song", BuildStressSong(), 1000);
}

TEST(FastMixerSongs, EdgeSongsMatchTheReference) {
  const EdgeSong songs[] = {
      // name, channels, bpm, loop type, loop length, note every, silent notes, volume changes
      {"forward loops, odd spans", 8, 121, 1, 400, 3, false, true},
      {"ping-pong loops, odd spans", 8, 97, 2, 257, 2, false, true},
      {"steps past short forward loops", 6, 125, 1, 2, 4, false, false},
      {"steps past short ping-pong loops", 6, 131, 2, 3, 4, false, false},
      {"bank swaps every row, silent_sample notes", 32, 150, 2, 64, 1, true, true},
      {"one-frame loops", 4, 33, 1, 1, 5, true, false},
  };
  for (const EdgeSong& song : songs) ExpectSameAsReference(song.name, BuildEdgeSong(song), 400);
}

}  // namespace
