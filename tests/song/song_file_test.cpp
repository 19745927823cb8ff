// The generated song: its header byte by byte, that the replayer loads it
// and plays it through the intro's own engine, byte for byte as before the
// tracker engine came beside it, plays every track and instrument with
// commands it performs, renders it without reaching full scale, and comes
// back to the first order.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <set>
#include <vector>

#include "audio/offline_render.h"
#include "replayer/engine_choice.h"
#include "replayer/module.h"
#include "replayer/tick_engine.h"
#include "tools/xm_bytes/xm_bytes.h"

namespace {

std::vector<uint8_t> SongBytes() {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFileBytes(SNOWFIELD_SONG_XM, &bytes)) << SNOWFIELD_SONG_XM;
  return bytes;
}

struct LoadedSong {
  std::vector<uint8_t> bytes = SongBytes();
  Module* module = LoadModuleFromBytes(bytes);
  ~LoadedSong() { FreeModule(module); }
};

TEST(SongFile, HeaderIsTheOneTheIntroExpects) {
  std::vector<uint8_t> bytes = SongBytes();
  ASSERT_GT(bytes.size(), 80u + 256u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ");
  EXPECT_EQ(bytes[37], 0x1A);
  struct Field { size_t offset; int width; uint32_t value; const char* name; };
  const Field FIELDS[] = {
      {58, 2, 0x0104, "version"},  {60, 4, 276, "header size"}, {64, 2, 3, "song length"},
      {66, 2, 0, "restart"},       {68, 2, 8, "channels"},      {70, 2, 2, "patterns"},
      {72, 2, 18, "instruments"},  {74, 2, 1, "flags (linear)"}, {76, 2, 4, "tempo"},
      {78, 2, 122, "BPM"},
  };
  for (const Field& field : FIELDS) {
    uint32_t value = 0;
    for (int i = field.width - 1; i >= 0; --i) value = value << 8 | bytes[field.offset + i];
    EXPECT_EQ(value, field.value) << field.name;
  }
  // Three orders over the two patterns, so each of them is seen.
  std::set<uint8_t> patterns(bytes.begin() + 80, bytes.begin() + 83);
  EXPECT_EQ(patterns, (std::set<uint8_t>{0, 1}));
}

// Once through the song (xm2wav's render), as the intro's engine played it
// before the tracker engine was added: FNV-1a over the little-endian PCM.
constexpr int32_t ONCE_THROUGH_FRAMES = 1849344;
constexpr uint64_t ONCE_THROUGH_PCM_HASH = 0xe4b5e52f042c256aull;

TEST(SongFile, PlaysThroughTheIntroEngineAsItAlwaysHas) {
  LoadedSong song;
  ASSERT_NE(nullptr, song.module);
  EXPECT_EQ(BUILT_IN_SONG_FINGERPRINT, SongFingerprint(song.module)) << std::hex << SongFingerprint(song.module);
  EXPECT_EQ(&AdvanceTick, song.module->tick_handler);
  OfflineRender render;
  ASSERT_TRUE(BeginOfflineRender(&render, song.module));
  std::vector<int16_t> pcm(static_cast<size_t>(ONCE_THROUGH_FRAMES) * 2);
  ASSERT_EQ(ONCE_THROUGH_FRAMES, RenderOfflineFrames(&render, pcm.data(), ONCE_THROUGH_FRAMES));
  EndOfflineRender(&render);
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int16_t sample : pcm) {
    for (int shift : {0, 8}) {
      hash ^= static_cast<uint8_t>(static_cast<uint16_t>(sample) >> shift);
      hash *= 0x100000001b3ull;
    }
  }
  EXPECT_EQ(ONCE_THROUGH_PCM_HASH, hash) << std::hex << hash;
}

TEST(SongFile, PlaysEveryTrackAndInstrumentWithPerformedCommandsOnly) {
  LoadedSong song;
  ASSERT_NE(song.module, nullptr);
  const Module* module = song.module;
  ASSERT_EQ(module->channel_count, 8);
  ASSERT_EQ(module->instrument_count, 18);
  const std::set<int> PERFORMED_EFFECTS = {0, 1, 2, 3, 4, 8, 10, 12, 13, 20};
  std::set<int> tracks, instruments;
  for (int order = 0; order < module->song_length; ++order) {
    const Pattern& pattern = module->patterns[module->order_table[order]];
    for (int32_t i = 0; i < pattern.row_count * module->channel_count; ++i) {
      const PatternCell& cell = pattern.cells[i];
      int row = i / module->channel_count;
      if (cell.note >= 1 && cell.note <= 96) {
        tracks.insert(i % module->channel_count);
        if (cell.instrument != 0) instruments.insert(cell.instrument);
      }
      EXPECT_TRUE(cell.note <= 96 || cell.note == NOTE_KEY_OFF) << "row " << row;
      EXPECT_LE(cell.instrument, module->instrument_count) << "row " << row;
      EXPECT_TRUE(PERFORMED_EFFECTS.count(cell.effect)) << "effect " << int(cell.effect) << " row " << row;
      // 0x01..0x0F and 0x51..0x5F are not volume commands.
      EXPECT_FALSE((cell.volume_command >= 0x01 && cell.volume_command <= 0x0F) ||
                   (cell.volume_command >= 0x51 && cell.volume_command <= 0x5F))
          << "volume column " << int(cell.volume_command) << " row " << row;
    }
  }
  EXPECT_EQ(tracks.size(), 8u);
  EXPECT_EQ(instruments.size(), 18u);
  // Nothing the engine leaves unplayed: no auto-vibrato, no panning envelope.
  for (int i = 0; i < module->instrument_count; ++i) {
    const Instrument& instrument = module->instruments[i];
    EXPECT_EQ(instrument.auto_vibrato_depth, 0) << "instrument " << i + 1;
    EXPECT_EQ(instrument.panning_envelope_flags, 0) << "instrument " << i + 1;
    EXPECT_EQ(instrument.sample_count, 1) << "instrument " << i + 1;
  }
}

TEST(SongFile, RendersBelowFullScaleAndLoopsBackToTheFirstOrder) {
  LoadedSong song;
  ASSERT_NE(song.module, nullptr);
  OfflineRender render;
  ASSERT_TRUE(BeginOfflineRender(&render, song.module));
  std::vector<int16_t> block(static_cast<size_t>(render.block_frames) * 2);
  std::vector<int> orders_heard = {0};
  int32_t peak = 0;
  // One pass is 512 rows; render a little more to see the way back in.
  int64_t frames_wanted = (512 + 16) * int64_t{3612};
  for (int64_t done = 0; done < frames_wanted; done += render.block_frames) {
    ASSERT_EQ(RenderOfflineBlock(&render, block.data()), render.block_frames);
    for (int16_t value : block) peak = std::max(peak, abs(int32_t{value}));
    if (song.module->order != orders_heard.back()) orders_heard.push_back(song.module->order);
  }
  EndOfflineRender(&render);
  EXPECT_LT(peak, 32767);
  EXPECT_EQ(orders_heard, (std::vector<int>{0, 1, 2, 0}));
}

}  // namespace
