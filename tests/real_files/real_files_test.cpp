// Files as trackers write them: other header sizes, unpacked cells, patterns
// of 1 and 256 rows, 32 tracks, 16 samples to an instrument, empty and unused
// instruments and patterns, 8- and 16-bit samples, the Amiga frequency table.
// Each loads and renders three seconds; files that differ from a plain one
// only in layout must sound exactly like it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "audio/offline_render.h"
#include "replayer/module.h"
#include "tests/real_files/real_file_cases.h"
#include "tests/support/song_bytes/song_bytes.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

constexpr int32_t RENDER_BLOCKS = 150;  // three seconds

// Three seconds of 16-bit stereo, or empty when the file is refused.
std::vector<int16_t> LoadAndRender(const XmSong& song, const FileCase* c) {
  std::vector<uint8_t> bytes = WriteXm(song);
  Module* module = LoadSongBytes(bytes);
  if (module == nullptr) return {};
  if (c != nullptr) c->check(*module);
  OfflineRender render;
  std::vector<int16_t> pcm;
  if (BeginOfflineRender(&render, module)) {
    pcm.resize(static_cast<size_t>(render.block_frames) * 2 * RENDER_BLOCKS);
    for (int32_t i = 0; i < RENDER_BLOCKS; ++i) {
      RenderOfflineBlock(&render, pcm.data() + static_cast<size_t>(i) * render.block_frames * 2);
    }
  }
  EndOfflineRender(&render);
  EXPECT_TRUE(FreeModule(module));
  return pcm;
}

TEST(RealFiles, LoadAndRenderAsTrackersWriteThem) {
  const std::vector<int16_t> plain = LoadAndRender(PlainSong(), nullptr);
  ASSERT_FALSE(plain.empty());
  for (int i = 0; i < REAL_FILE_CASE_COUNT; ++i) {
    const FileCase& c = REAL_FILE_CASES[i];
    SCOPED_TRACE(c.name);
    XmSong song = PlainSong();
    c.edit(song);
    const std::vector<int16_t> pcm = LoadAndRender(song, &c);
    ASSERT_FALSE(pcm.empty()) << "refused";
    int peak = 0;
    for (int16_t value : pcm) peak = abs(value) > peak ? abs(value) : peak;
    EXPECT_GT(peak, 1000) << "silent";
    if (c.sounds_like_plain) {
      EXPECT_TRUE(pcm == plain) << "sounds unlike the plain file";
    }
  }
}

}  // namespace
