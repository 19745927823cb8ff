// The block comparison on recordings made from a reference by hand: exact,
// a jump ahead, small losses and repeats inside a block, silence put in, a
// stale block, a block of foreign sound, silence around and inside; the stamps' times, the
// WAVE reader and the command's summary line. Test code, one thread.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/pcm_blocks/pcm_blocks.h"
#include "tests/support/pcm_blocks/pcm_files.h"

namespace {

constexpr int64_t BLOCK = 884;
constexpr int64_t RING = 88400;

// Sound that never repeats, with a silent stretch in it (as songs have).
std::vector<uint32_t> Reference(int64_t frames) {
  std::vector<uint32_t> sound(static_cast<size_t>(frames));
  uint32_t state = 12345;
  for (int64_t i = 0; i < frames; ++i) {
    state = state * 1664525u + 1013904223u;
    sound[static_cast<size_t>(i)] = (i >= 30000 && i < 32000) ? 0 : (state | 1u);
  }
  return sound;
}

void Append(std::vector<uint32_t>* out, const std::vector<uint32_t>& from, int64_t first, int64_t count) {
  out->insert(out->end(), from.begin() + first, from.begin() + first + count);
}

void Silence(std::vector<uint32_t>* out, int64_t count) {
  out->insert(out->end(), static_cast<size_t>(count), 0u);
}

PcmComparison Compare(const std::vector<uint32_t>& recorded, const std::vector<uint32_t>& reference) {
  PcmComparison c;
  EXPECT_TRUE(ComparePcmBlocks(recorded.data(), static_cast<int64_t>(recorded.size()), reference.data(),
                               static_cast<int64_t>(reference.size()), DefaultPcmBlocksSettings(), &c));
  return c;
}

TEST(PcmBlocks, ExactRecordingBetweenSilencesIsAllInOrder) {
  std::vector<uint32_t> reference = Reference(200 * BLOCK);
  std::vector<uint32_t> recorded;
  Silence(&recorded, 12408);
  Append(&recorded, reference, 0, 150 * BLOCK + 17);
  Silence(&recorded, 5000);
  PcmComparison c = Compare(recorded, reference);
  EXPECT_EQ(c.recorded_first_sound, 12408);
  EXPECT_EQ(c.blocks.size(), 150u);  // the part block at the end is left out
  EXPECT_EQ(c.in_order_blocks, 150);
  EXPECT_TRUE(c.realignments.empty());
  EXPECT_EQ(c.longest_run_blocks, 150);
  EXPECT_EQ(RecordedFrameOf(c, DefaultPcmBlocksSettings(), 3 * BLOCK + 5), 12408 + 3 * BLOCK + 5);
}

// One realignment each: where the recording jumps, how far, and in which
// direction; the cut falls on a block border or inside a block.
TEST(PcmBlocks, JumpsAreFoundWithWhereAndHowMany) {
  struct Case {
    const char* name;
    int64_t cut;  // reference frame after which the recording jumps
    int64_t delta;  // frames skipped (> 0) or played again (< 0)
  };
  const Case cases[] = {
      {"a second ahead after two blocks", 2 * BLOCK, 43660},
      {"a few frames lost inside a block", 40 * BLOCK + 300, 16},
      {"one frame lost", 90 * BLOCK + 1, 1},
      {"two frames repeated", 60 * BLOCK + 500, -2},
  };
  std::vector<uint32_t> reference = Reference(300 * BLOCK);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    std::vector<uint32_t> recorded;
    Silence(&recorded, 1000);
    Append(&recorded, reference, 0, t.cut);
    Append(&recorded, reference, t.cut + t.delta, 100 * BLOCK);
    PcmComparison c = Compare(recorded, reference);
    ASSERT_EQ(c.realignments.size(), 1u);
    EXPECT_EQ(c.realignments[0].recorded_frame, 1000 + t.cut);
    EXPECT_EQ(c.realignments[0].expected_frame, t.cut);
    EXPECT_EQ(c.realignments[0].found_frame, t.cut + t.delta);
    EXPECT_EQ(c.lost_frames, t.delta > 0 ? t.delta : 0);
    EXPECT_EQ(c.repeated_frames, t.delta < 0 ? -t.delta : 0);
    EXPECT_EQ(c.realigned_blocks, 1);
    EXPECT_EQ(c.stale_blocks + c.foreign_blocks, 0);
    EXPECT_EQ(c.in_order_blocks, static_cast<int64_t>(c.blocks.size()) - 1);
  }
}

TEST(PcmBlocks, StaleAndForeignBlocksLeaveTheStreamInPlace) {
  std::vector<uint32_t> reference = Reference(400 * BLOCK);
  std::vector<uint32_t> recorded;
  Append(&recorded, reference, 0, 120 * BLOCK);
  // Block 120 plays what the ring held one ring earlier.
  Append(&recorded, reference, 120 * BLOCK - RING, BLOCK);
  Append(&recorded, reference, 121 * BLOCK, 10 * BLOCK);
  // Block 131 is sound the reference never had.
  for (int64_t i = 0; i < BLOCK; ++i) recorded.push_back(0x7f7f0000u + static_cast<uint32_t>(i));
  Append(&recorded, reference, 132 * BLOCK, 20 * BLOCK);
  PcmComparison c = Compare(recorded, reference);
  EXPECT_EQ(c.stale_blocks, 1);
  EXPECT_EQ(c.blocks[120].kind, PCM_BLOCK_STALE);
  EXPECT_EQ(c.foreign_blocks, 1);
  EXPECT_EQ(c.blocks[131].kind, PCM_BLOCK_FOREIGN);
  EXPECT_TRUE(c.realignments.empty());
  EXPECT_EQ(c.in_order_blocks, 150);
  EXPECT_EQ(c.longest_run_blocks, 120);
}

// The device ran dry: silence put in, inside one block or across blocks, and
// the reference going on where it stopped, or with frames lost after it.
TEST(PcmBlocks, SilencePutInIsAGapNotALoss) {
  struct Case {
    const char* name;
    int64_t cut;  // reference frame after which the silence comes
    int64_t silent;
    int64_t lost_after;  // frames skipped when the sound comes back
    size_t gap_blocks;
  };
  const Case cases[] = {
      {"215 frames inside a block", 40 * BLOCK + 100, 215, 0, 1},
      {"across a block border", 60 * BLOCK + 800, 433, 0, 2},
      {"longer than a block", 20 * BLOCK + 10, 2 * BLOCK, 0, 3},
      {"with frames lost after it", 50 * BLOCK + 300, 200, 91, 1},
  };
  std::vector<uint32_t> reference = Reference(300 * BLOCK);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    std::vector<uint32_t> recorded;
    Append(&recorded, reference, 0, t.cut);
    Silence(&recorded, t.silent);
    Append(&recorded, reference, t.cut + t.lost_after, 100 * BLOCK);
    PcmComparison c = Compare(recorded, reference);
    ASSERT_EQ(c.gaps.size(), 1u);
    EXPECT_EQ(c.gaps[0].recorded_frame, t.cut);
    EXPECT_EQ(c.gaps[0].frames, t.silent);
    EXPECT_EQ(c.gap_frames, t.silent);
    EXPECT_EQ(c.longest_gap_frames, t.silent);
    EXPECT_EQ(c.stale_blocks + c.foreign_blocks, 0);
    EXPECT_EQ(c.lost_frames, t.lost_after);
    EXPECT_EQ(c.realignments.size(), t.lost_after > 0 ? 1u : 0u);
    EXPECT_EQ(static_cast<size_t>(c.gap_blocks + c.realigned_blocks), t.gap_blocks);
    EXPECT_EQ(c.in_order_blocks + c.gap_blocks + c.realigned_blocks, static_cast<int64_t>(c.blocks.size()));
  }
}

// A jump that lands in a silent stretch, and the looping ramp of a ring that
// is never refilled compared with the ramp played straight on.
TEST(PcmBlocks, SilenceAndRingWrapsAreLocated) {
  std::vector<uint32_t> reference = Reference(100 * BLOCK);
  std::vector<uint32_t> recorded;
  Append(&recorded, reference, 0, 29000);
  Append(&recorded, reference, 31000, 20 * BLOCK);
  PcmComparison c = Compare(recorded, reference);
  ASSERT_EQ(c.realignments.size(), 1u);
  EXPECT_EQ(c.realignments[0].found_frame - c.realignments[0].expected_frame, 2000);

  std::vector<uint32_t> ramp(3 * RING);
  std::vector<uint32_t> looped;
  for (int64_t n = 0; n < 3 * RING; ++n) ramp[static_cast<size_t>(n)] = RampFrame(n);
  for (int64_t n = 1; n < 2 * RING + 500; ++n) looped.push_back(RampFrame(n % RING));
  PcmComparison wraps = Compare(looped, ramp);
  ASSERT_EQ(wraps.realignments.size(), 2u);
  EXPECT_EQ(wraps.realignments[0].recorded_frame, RING - 1);
  EXPECT_EQ(wraps.realignments[0].found_frame - wraps.realignments[0].expected_frame, -RING);
}

// What was heard at a recorded frame: nothing before the first sound, the
// song frame in an in-order block, the gap's block where silence was put in,
// nothing after the last whole block. Two gaps: the longest is told apart
// from their sum. And where each song frame was heard, gaps and all.
TEST(PcmBlocks, WhatWasHeardAtAFrame) {
  std::vector<uint32_t> reference = Reference(200 * BLOCK);
  std::vector<uint32_t> recorded;
  Silence(&recorded, 1000);
  Append(&recorded, reference, 0, 40 * BLOCK);
  Silence(&recorded, 300);
  Append(&recorded, reference, 40 * BLOCK, 20 * BLOCK);
  Silence(&recorded, 120);
  Append(&recorded, reference, 60 * BLOCK, 30 * BLOCK);
  Silence(&recorded, 4000);
  PcmComparison c = Compare(recorded, reference);
  EXPECT_EQ(c.gap_frames, 420);
  EXPECT_EQ(c.longest_gap_frames, 300);
  PcmBlocksSettings settings = DefaultPcmBlocksSettings();
  struct Case {
    const char* name;
    int64_t recorded_frame;
    PcmBlockKind kind;  // of the block that holds it, when there is one
    int64_t song_frame;  // -1: no block holds it
  };
  const Case cases[] = {
      {"in the silence before the song", 999, PCM_BLOCK_IN_ORDER, -1},
      {"the song's first frame", 1000, PCM_BLOCK_IN_ORDER, 0},
      {"inside an in-order block", 1000 + 5 * BLOCK + 10, PCM_BLOCK_IN_ORDER, 5 * BLOCK + 10},
      {"in the block with the silence put in", 1000 + 40 * BLOCK + 50, PCM_BLOCK_GAP, 0},
      {"after the gap, the song goes on", 1000 + 50 * BLOCK + 300 + 7, PCM_BLOCK_IN_ORDER, 50 * BLOCK + 7},
      {"past the last whole block", 1000 + 90 * BLOCK + 420 + 10, PCM_BLOCK_IN_ORDER, -1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    int64_t index = BlockAt(c, settings, t.recorded_frame);
    if (t.song_frame < 0) {
      EXPECT_EQ(index, -1);
      continue;
    }
    ASSERT_GE(index, 0);
    const PcmBlock& block = c.blocks[static_cast<size_t>(index)];
    EXPECT_EQ(block.kind, t.kind);
    if (t.kind == PCM_BLOCK_IN_ORDER) {
      EXPECT_EQ(block.reference_frame + t.recorded_frame - block.recorded_frame, t.song_frame);
    }
  }
  // And the other way, where a song frame was heard: a frame that falls in a
  // block with silence put in is heard where the song went on after it.
  struct Heard {
    const char* name;
    int64_t song_frame;
    int64_t recorded_frame;
  };
  const Heard heard[] = {
      {"in an in-order block", 5 * BLOCK + 10, 1000 + 5 * BLOCK + 10},
      {"the last frame before the first gap", 40 * BLOCK - 1, 1000 + 40 * BLOCK - 1},
      {"the first frame after a gap that starts a block", 40 * BLOCK, 1000 + 40 * BLOCK + 300},
      {"before a gap inside a block", 60 * BLOCK - 1, 1000 + 60 * BLOCK + 299},
      {"after a gap inside a block", 60 * BLOCK, 1000 + 60 * BLOCK + 420},
      {"never recorded", 150 * BLOCK, -1},
  };
  for (const Heard& t : heard) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(RecordedFrameOf(c, settings, t.song_frame), t.recorded_frame);
  }
}

std::string TempPath(const char* name) {
  const char* dir = getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/pcm_blocks_test_" + std::to_string(getpid()) + name;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

TEST(PcmBlocks, FilesStampsAndTheCommand) {
  // A WAVE file with a chunk before its data, and the same frames raw.
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                              'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xac, 0, 0,
                              0x10, 0xb1, 2, 0, 4, 0, 16, 0, 'L', 'I', 'S', 'T', 2, 0, 0, 0, 'x', 'y',
                              'd', 'a', 't', 'a', 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::string wav_path = TempPath(".wav");
  WriteBytes(wav_path, wav);
  std::vector<uint32_t> frames;
  std::string error;
  ASSERT_TRUE(ReadPcmFrames(wav_path, &frames, &error)) << error;
  EXPECT_EQ(frames, (std::vector<uint32_t>{0x04030201u, 0x08070605u}));
  wav[20] = 3;  // floats
  WriteBytes(wav_path, wav);
  EXPECT_FALSE(ReadPcmFrames(wav_path, &frames, &error));

  // Pieces of 441 frames arriving every 10 ms: frame 500 is the 59th of the
  // second piece, heard 382 frames (8.662 ms) before that piece arrived.
  std::vector<PcmStamp> stamps = {{1000000, 441}, {1010000, 882}};
  EXPECT_EQ(HeardUnixMicroseconds(stamps, 500, 44100), 1010000 - 382 * 1000000 / 44100);
  EXPECT_EQ(HeardUnixMicroseconds(stamps, 882, 44100), -1);
  // And back: the frame heard at a time, the first piece heard from frame 0.
  EXPECT_EQ(RecordedFrameAtUnixMicroseconds(stamps, HeardUnixMicroseconds(stamps, 500, 44100), 44100), 500);
  EXPECT_EQ(RecordedFrameAtUnixMicroseconds(stamps, 900000, 44100), 0);
  EXPECT_EQ(RecordedFrameAtUnixMicroseconds(stamps, 1010001, 44100), -1);

  // The command on a recording that lost 16 frames.
  std::vector<uint32_t> reference = Reference(50 * BLOCK);
  std::vector<uint8_t> reference_bytes;
  std::vector<uint8_t> recorded_bytes;
  for (int64_t i = 0; i < 50 * BLOCK; ++i) {
    uint32_t f = reference[static_cast<size_t>(i)];
    for (int b = 0; b < 4; ++b) reference_bytes.push_back(static_cast<uint8_t>(f >> (8 * b)));
    if (i < 1000 || i >= 1016) {
      for (int b = 0; b < 4; ++b) recorded_bytes.push_back(static_cast<uint8_t>(f >> (8 * b)));
    }
  }
  std::string reference_path = TempPath(".ref.raw");
  std::string recorded_path = TempPath(".rec.raw");
  WriteBytes(reference_path, reference_bytes);
  WriteBytes(recorded_path, recorded_bytes);
  std::string command = std::string(PCM_BLOCKS_PATH) + " compare " + recorded_path + " " + reference_path +
                        " --song-at-frame 500 --song-at-frame 1100";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char line[512];
  while (fgets(line, sizeof(line), pipe) != nullptr) output += line;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_NE(output.find("realigned at recorded frame 1000 (0.023 s after the first sound, block 1): 16 frames lost"),
            std::string::npos) << output;
  EXPECT_NE(output.find("summary blocks=49 in_order=48 realigned=1 stale=0 foreign=0 realignments=1 lost_frames=16"),
            std::string::npos) << output;
  EXPECT_NE(output.find("song at recorded frame 500: song frame 500\n"), std::string::npos) << output;
  EXPECT_NE(output.find("song at recorded frame 1100: no song in order: realigned\n"), std::string::npos) << output;
  remove(wav_path.c_str());
  remove(reference_path.c_str());
  remove(recorded_path.c_str());
}

}  // namespace
