// The block-by-block comparison of pcm_blocks.h. Test code, one thread.
// Depends only on the standard library.
#include "tests/support/pcm_blocks/pcm_blocks.h"

#include <stdlib.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int32_t KEY_FRAMES = 4;  // frames hashed into one index key

// An index of the reference: the hash of the KEY_FRAMES frames starting at
// each offset, sorted, for offsets whose frames are not all silence.
struct ReferenceIndex {
  std::vector<std::pair<uint64_t, int64_t>> entries;
};

uint64_t KeyAt(const uint32_t* frames) {
  uint64_t hash = 1469598103934665603ull;
  for (int32_t i = 0; i < KEY_FRAMES; ++i) {
    hash ^= frames[i];
    hash *= 1099511628211ull;
    hash ^= hash >> 29;
  }
  return hash;
}

bool Silent(const uint32_t* frames, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    if (frames[i] != 0) return false;
  }
  return true;
}

void BuildIndex(const uint32_t* reference, int64_t frames, ReferenceIndex* index) {
  index->entries.clear();
  if (frames < KEY_FRAMES) return;
  index->entries.reserve(static_cast<size_t>(frames));
  for (int64_t i = 0; i + KEY_FRAMES <= frames; ++i) {
    if (Silent(reference + i, KEY_FRAMES)) continue;
    index->entries.emplace_back(KeyAt(reference + i), i);
  }
  std::sort(index->entries.begin(), index->entries.end());
}

int64_t CommonRun(const uint32_t* a, const uint32_t* b, int64_t limit) {
  int64_t n = 0;
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

struct Streams {
  const uint32_t* recorded;
  int64_t recorded_end;  // the recording is compared up to here
  const uint32_t* reference;
  int64_t reference_frames;
};

bool SameAt(const Streams& s, int64_t recorded_frame, int64_t reference_frame, int64_t count) {
  if (reference_frame < 0 || reference_frame + count > s.reference_frames) return false;
  if (recorded_frame + count > s.recorded_end) return false;
  return CommonRun(s.recorded + recorded_frame, s.reference + reference_frame, count) == count;
}

// Where in the reference the recording goes on from `at`: the place nearest
// to `near` whose next frames agree with the recording's. -1 if there is none.
int64_t Locate(const Streams& s, const ReferenceIndex& index, int64_t at, int64_t near,
               int32_t confirm_frames) {
  // Silence matches anywhere: the key is taken at the first sound after `at`.
  int64_t key_at = at;
  while (key_at + KEY_FRAMES <= s.recorded_end && Silent(s.recorded + key_at, KEY_FRAMES)) ++key_at;
  if (key_at + KEY_FRAMES > s.recorded_end) return -1;
  int64_t lead = key_at - at;
  int64_t confirm = std::max<int64_t>(confirm_frames, lead + KEY_FRAMES);
  confirm = std::min(confirm, s.recorded_end - at);
  uint64_t key = KeyAt(s.recorded + key_at);
  auto first = std::lower_bound(index.entries.begin(), index.entries.end(),
                                std::make_pair(key, static_cast<int64_t>(INT64_MIN)));
  int64_t best = -1;
  for (auto it = first; it != index.entries.end() && it->first == key; ++it) {
    int64_t candidate = it->second - lead;
    if (!SameAt(s, at, candidate, confirm)) continue;
    if (best < 0 || llabs(candidate - near) < llabs(best - near)) best = candidate;
  }
  return best;
}

}  // namespace

PcmBlocksSettings DefaultPcmBlocksSettings() {
  PcmBlocksSettings settings;
  settings.block_frames = 884;
  settings.ring_frames = 88400;
  settings.confirm_frames = 32;
  return settings;
}

bool ComparePcmBlocks(const uint32_t* recorded, int64_t recorded_frames,
                      const uint32_t* reference, int64_t reference_frames,
                      const PcmBlocksSettings& settings, PcmComparison* comparison) {
  *comparison = PcmComparison{};
  comparison->recorded_first_sound = -1;
  comparison->reference_first_sound = -1;
  if (settings.block_frames <= 0 || settings.ring_frames < 0 || settings.confirm_frames <= 0) {
    return false;
  }
  for (int64_t i = 0; i < recorded_frames; ++i) {
    if (recorded[i] != 0) {
      if (comparison->recorded_first_sound < 0) comparison->recorded_first_sound = i;
      comparison->recorded_end_sound = i + 1;
    }
  }
  for (int64_t i = 0; i < reference_frames; ++i) {
    if (reference[i] != 0) {
      comparison->reference_first_sound = i;
      break;
    }
  }
  if (comparison->recorded_first_sound < 0 || comparison->reference_first_sound < 0) return true;

  ReferenceIndex index;
  BuildIndex(reference, reference_frames, &index);
  Streams s = {recorded, comparison->recorded_end_sound, reference, reference_frames};
  const int64_t block = settings.block_frames;
  int64_t expected = comparison->reference_first_sound;
  int64_t run = 0;
  for (int64_t r = comparison->recorded_first_sound; r + block <= s.recorded_end; r += block) {
    PcmBlock result = {PCM_BLOCK_IN_ORDER, r, expected};
    if (SameAt(s, r, expected, block)) {
      expected += block;
    } else if (settings.ring_frames > 0 && SameAt(s, r, expected - settings.ring_frames, block)) {
      // Played a ring too late: the block was not refilled in time. The
      // stream itself goes on where it was.
      result.kind = PCM_BLOCK_STALE;
      result.reference_frame = expected - settings.ring_frames;
      expected += block;
    } else {
      // Walk the block: runs that agree with the reference, and a new place
      // each time they stop agreeing.
      int64_t cursor = expected;
      int64_t k = 0;
      bool has_gap = false;
      bool realigned = false;
      while (k < block) {
        int64_t limit = std::min(block - k, reference_frames - cursor);
        int64_t agree = cursor >= 0 && limit > 0 ? CommonRun(recorded + r + k, reference + cursor, limit) : 0;
        if (agree > 0) {
          k += agree;
          cursor += agree;
          continue;
        }
        int64_t found = Locate(s, index, r + k, cursor, settings.confirm_frames);
        // Silence that is nowhere in the reference: the stream came late.
        // The reference is expected to go on from the same place after it.
        if (found < 0 && recorded[r + k] == 0) {
          int64_t silent = 0;
          while (k + silent < block && recorded[r + k + silent] == 0) ++silent;
          std::vector<PcmGap>& gaps = comparison->gaps;
          if (!gaps.empty() && gaps.back().recorded_frame + gaps.back().frames == r + k) {
            gaps.back().frames += silent;
          } else {
            gaps.push_back({r + k, silent});
          }
          comparison->gap_frames += silent;
          comparison->longest_gap_frames = std::max(comparison->longest_gap_frames, gaps.back().frames);
          has_gap = true;
          k += silent;
          continue;
        }
        if (found < 0) {
          result.kind = PCM_BLOCK_FOREIGN;
          break;
        }
        comparison->realignments.push_back({r + k, cursor, found});
        realigned = true;
        if (found > cursor) {
          comparison->lost_frames += found - cursor;
        } else {
          comparison->repeated_frames += cursor - found;
        }
        if (k == 0) result.reference_frame = found;
        cursor = found;
      }
      if (result.kind != PCM_BLOCK_FOREIGN) {
        result.kind = realigned || !has_gap ? PCM_BLOCK_REALIGNED : PCM_BLOCK_GAP;
      }
      if (result.kind == PCM_BLOCK_FOREIGN) {
        result.reference_frame = -1;
        expected += block;  // time went on; the next block finds its place
      } else {
        expected = cursor;
      }
    }
    switch (result.kind) {
      case PCM_BLOCK_IN_ORDER: ++comparison->in_order_blocks; break;
      case PCM_BLOCK_REALIGNED: ++comparison->realigned_blocks; break;
      case PCM_BLOCK_STALE: ++comparison->stale_blocks; break;
      case PCM_BLOCK_FOREIGN: ++comparison->foreign_blocks; break;
      case PCM_BLOCK_GAP: ++comparison->gap_blocks; break;
    }
    run = result.kind == PCM_BLOCK_IN_ORDER ? run + 1 : 0;
    if (run > comparison->longest_run_blocks) {
      comparison->longest_run_blocks = run;
      comparison->longest_run_first_block = static_cast<int64_t>(comparison->blocks.size()) - run + 1;
    }
    comparison->blocks.push_back(result);
  }
  return true;
}

namespace {

// Within a block that had silence put in: the reference runs one to one
// from the block's start up to each gap and goes on after it where it stopped.
int64_t RecordedFrameInGapBlock(const PcmComparison& comparison, const PcmBlocksSettings& settings,
                                const PcmBlock& block, int64_t frame) {
  const int64_t block_end = block.recorded_frame + settings.block_frames;
  int64_t recorded = block.recorded_frame;
  int64_t reference = block.reference_frame;
  for (const PcmGap& gap : comparison.gaps) {
    int64_t gap_end = gap.recorded_frame + gap.frames;
    if (gap_end <= recorded) continue;
    if (gap.recorded_frame >= block_end) break;
    int64_t sound = std::max<int64_t>(0, gap.recorded_frame - recorded);
    if (frame < reference + sound) return recorded + (frame - reference);
    reference += sound;
    recorded = std::min(gap_end, block_end);
  }
  return frame < reference + (block_end - recorded) ? recorded + (frame - reference) : -1;
}

}  // namespace

int64_t RecordedFrameOf(const PcmComparison& comparison, const PcmBlocksSettings& settings,
                        int64_t frame) {
  // Blocks that are the reference from their first frame on map frames one
  // to one within them; a realigned block maps only up to its first jump,
  // which is close enough to time a heard event to within a block.
  for (const PcmBlock& block : comparison.blocks) {
    if (block.reference_frame < 0 || frame < block.reference_frame) continue;
    if (block.kind == PCM_BLOCK_GAP) {
      int64_t recorded = RecordedFrameInGapBlock(comparison, settings, block, frame);
      if (recorded >= 0) return recorded;
      continue;
    }
    if (block.kind != PCM_BLOCK_IN_ORDER && block.kind != PCM_BLOCK_REALIGNED) continue;
    int64_t offset = frame - block.reference_frame;
    if (offset < settings.block_frames) return block.recorded_frame + offset;
  }
  return -1;
}

int64_t BlockAt(const PcmComparison& comparison, const PcmBlocksSettings& settings, int64_t frame) {
  if (comparison.recorded_first_sound < 0 || frame < comparison.recorded_first_sound) return -1;
  int64_t index = (frame - comparison.recorded_first_sound) / settings.block_frames;
  return index < static_cast<int64_t>(comparison.blocks.size()) ? index : -1;
}

uint32_t RampFrame(int64_t n) {
  return static_cast<uint32_t>(n);
}
