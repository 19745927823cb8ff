// Compares a recording of what a sound device played with the sound that was
// meant to be played (an offline render, or a known ramp), block by block:
// which blocks arrived exact and in order, where the stream jumped (frames
// lost or repeated, and how many), where silence was put in while the stream
// then went on where it stopped (the device ran dry), which blocks are stale (the ring's content
// of one ring earlier) and which are not the reference at all. Test code, one
// thread; no platform dependency. Frames are 16-bit stereo packed in a uint32
// (left sample in the low half, as in memory on a little-endian machine).
#pragma once

#include <stdint.h>

#include <vector>

struct PcmBlocksSettings {
  int32_t block_frames;  // the output ring's block: 884 at 44100 Hz
  int32_t ring_frames;  // the ring's length: a stale block is this far behind
  int32_t confirm_frames;  // frames that must agree before a new place is believed
};

PcmBlocksSettings DefaultPcmBlocksSettings();

enum PcmBlockKind : uint8_t {
  PCM_BLOCK_IN_ORDER,  // exactly the reference where the previous block left off
  PCM_BLOCK_REALIGNED,  // the reference, but the stream jumps inside or before it
  PCM_BLOCK_STALE,  // the reference one ring earlier than expected
  PCM_BLOCK_FOREIGN,  // frames found nowhere in the reference
  PCM_BLOCK_GAP,  // the reference with silence put in; nothing lost
};

struct PcmBlock {
  PcmBlockKind kind;
  int64_t recorded_frame;  // first frame of the block in the recording
  int64_t reference_frame;  // where that frame is in the reference; -1 if nowhere
};

// The stream jumped at recorded_frame: the reference was expected to go on at
// expected_frame and goes on at found_frame instead. found > expected means
// frames were lost, found < expected that frames were repeated.
struct PcmRealignment {
  int64_t recorded_frame;
  int64_t expected_frame;
  int64_t found_frame;
};

// Silence where the reference has sound, after which the reference goes on
// where it stopped: the sound came late, none of it was lost.
struct PcmGap {
  int64_t recorded_frame;
  int64_t frames;
};

struct PcmComparison {
  int64_t recorded_first_sound;  // first frame that is not silence; -1 if none
  int64_t recorded_end_sound;  // one past the last frame that is not silence
  int64_t reference_first_sound;
  std::vector<PcmBlock> blocks;  // whole blocks from the first sound on
  std::vector<PcmRealignment> realignments;
  std::vector<PcmGap> gaps;  // one gap that spans blocks is one entry
  int64_t in_order_blocks;
  int64_t realigned_blocks;
  int64_t stale_blocks;
  int64_t foreign_blocks;
  int64_t gap_blocks;
  int64_t gap_frames;  // silence put in, summed over the gaps
  int64_t longest_gap_frames;  // the longest single gap
  int64_t lost_frames;  // summed over the realignments that jump forward
  int64_t repeated_frames;  // summed over those that jump back
  int64_t longest_run_blocks;  // in-order blocks one after another
  int64_t longest_run_first_block;
};

// Compares `recorded` with `reference` from the first sound of each on. The
// recording's trailing silence (after the player stopped) is not compared.
// False when the settings make no sense.
bool ComparePcmBlocks(const uint32_t* recorded, int64_t recorded_frames,
                      const uint32_t* reference, int64_t reference_frames,
                      const PcmBlocksSettings& settings, PcmComparison* comparison);

// The recorded frame at which reference frame `frame` was heard: looked up in
// the blocks that were matched (in order or realigned, not stale). -1 when
// that frame was never heard.
int64_t RecordedFrameOf(const PcmComparison& comparison, const PcmBlocksSettings& settings,
                        int64_t frame);

// What was heard at recorded frame `frame`: the index of the compared block
// that holds it, or -1 before the first sound and after the last whole block.
// A block's kind says whether it was the song there; an in-order block's
// reference frame plus the offset into it is the song frame heard.
int64_t BlockAt(const PcmComparison& comparison, const PcmBlocksSettings& settings, int64_t frame);

// The ramp that the wave-out probe plays: frame n holds n in its 32 bits
// (low half left, high half right), so every frame of 2^32 is told apart.
uint32_t RampFrame(int64_t n);
