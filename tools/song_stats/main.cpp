// song_stats: renders a song once through with the intro's own replayer and
// mixer and prints its length, peak, RMS per order and per channel and the
// number of samples at full scale; used to balance the mix. Usage:
// song_stats FILE.xm [OUT.wav [CHANNEL]]: the WAV holds the render, or that
// channel alone.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "audio/offline_render.h"
#include "replayer/module.h"
#include "tools/xm_bytes/xm_bytes.h"

namespace {

// Measures loudness one order at a time: RenderPass takes each order's row count from
// RowsPerOrder, renders that many frames and feeds them to a fresh Level, and Sum folds the levels
// into one figure for the song. Level keeps raw sums and counts single samples, two to a stereo
// frame; decibels are worked out only for printing. Rendering moves the module through the song
// and KeepOnlyChannel overwrites its patterns, so main loads a new module from the same bytes for
// each channel it solos.
struct Level {
  int32_t peak = 0;
  double sum_squares = 0;
  int64_t samples = 0;
  int64_t full_scale = 0;

  void Add(const int16_t* pcm, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
      int32_t value = pcm[i];
      // The 32-bit peak can hold 32768, the magnitude of the lowest sample, which an int16_t
      // cannot.
      peak = std::max(peak, value < 0 ? -value : value);
      sum_squares += static_cast<double>(value) * value;
      if (value >= 32767 || value <= -32768) ++full_scale;
    }
    samples += count;
  }
  double PeakDb() const { return peak > 0 ? 20.0 * log10(peak / 32768.0) : -INFINITY; }
  // The mean square is a power, hence the factor 10 where PeakDb has 20. A constant 16384 has mean
  // square 2^28, or 84.29 dB; less 90.31 dB for full scale that is -6.02 dBFS. Silence and an
  // empty level both give minus infinity, so there is no division by zero samples.
  double RmsDb() const {
    return sum_squares > 0 ? 10.0 * log10(sum_squares / samples) - 20.0 * log10(32768.0) : -INFINITY;
  }
};

// Rows each order plays: the pattern's rows, or up to a pattern break.
std::vector<int32_t> RowsPerOrder(const Module* module) {
  std::vector<int32_t> rows;
  for (int order = 0; order < module->song_length; ++order) {
    const Pattern& pattern = module->patterns[module->order_table[order]];
    int32_t count = pattern.row_count;
    // The count test ends the scan after the first row with a break: one in row 15 of a 64-row
    // pattern makes count 16.
    for (int32_t row = 0; row < pattern.row_count && count == pattern.row_count; ++row) {
      for (int channel = 0; channel < module->channel_count; ++channel) {
        if (pattern.cells[row * module->channel_count + channel].effect == 13) count = row + 1;
      }
    }
    rows.push_back(count);
  }
  return rows;
}

// Renders one pass; `order_levels` gets one entry per order.
bool RenderPass(Module* module, std::vector<Level>* order_levels, std::vector<int16_t>* keep,
                int32_t* end_order, int32_t* end_row) {
  OfflineRender render;
  if (!BeginOfflineRender(&render, module)) return false;
  // Read once for the whole pass, so the order boundaries rely on speed and tempo staying constant
  // through the song.
  int32_t frames_per_row = module->samples_per_tick * module->speed;
  std::vector<int16_t> pcm;
  order_levels->clear();
  for (int32_t rows : RowsPerOrder(module)) {
    pcm.resize(static_cast<size_t>(rows) * frames_per_row * 2);
    // One render runs through all the orders, each call going on where the last stopped; only the
    // frames it returns are measured and kept.
    int32_t frames = RenderOfflineFrames(&render, pcm.data(), rows * frames_per_row);
    Level level;
    level.Add(pcm.data(), static_cast<int64_t>(frames) * 2);
    order_levels->push_back(level);
    if (keep != nullptr) keep->insert(keep->end(), pcm.begin(), pcm.begin() + frames * 2);
  }
  *end_order = module->order;
  *end_row = module->row;
  EndOfflineRender(&render);
  return true;
}

void WriteWav(const char* path, const std::vector<int16_t>& pcm) {
  FILE* file = fopen(path, "wb");
  if (file == nullptr) return;
  uint32_t data_bytes = static_cast<uint32_t>(pcm.size() * 2);
  auto u32 = [&](uint32_t v) { fwrite(&v, 4, 1, file); };
  auto u16 = [&](uint16_t v) { fwrite(&v, 2, 1, file); };
  // 36 counts the header bytes after this size field: 4 of WAVE, 24 of format chunk, 8 of data
  // chunk header. Numbers go out in host byte order, which must be little-endian for RIFF.
  fwrite("RIFF", 1, 4, file); u32(36 + data_bytes); fwrite("WAVEfmt ", 1, 8, file);
  u32(16); u16(1); u16(2); u32(44100); u32(44100 * 4); u16(4); u16(16);
  fwrite("data", 1, 4, file); u32(data_bytes);
  fwrite(pcm.data(), 2, pcm.size(), file);
  fclose(file);
}

// Empties every track but `solo` (pattern breaks stay, so the song's form
// does not change).
void KeepOnlyChannel(Module* module, int solo) {
  int32_t channel_count = module->channel_count;
  for (int32_t p = 0; p < module->pattern_slots; ++p) {
    Pattern& pattern = module->patterns[p];
    for (int32_t i = 0; pattern.cells != nullptr && i < pattern.row_count * channel_count; ++i) {
      PatternCell& cell = pattern.cells[i];
      // Cells are stored row by row, so the remainder is the channel: with 4 channels, cell 6 is
      // channel 2 of row 1.
      if (i % channel_count != solo) {
        bool pattern_break = cell.effect == 13;
        cell = PatternCell{0, 0, 0, 0, 0};
        if (pattern_break) cell.effect = 13;
      }
    }
  }
}

// Adding squares and sample counts, not averaging decibels, weights each order by its length in
// the total RMS.
Level Sum(const std::vector<Level>& levels) {
  Level sum;
  for (const Level& level : levels) {
    sum.peak = std::max(sum.peak, level.peak);
    sum.sum_squares += level.sum_squares;
    sum.samples += level.samples;
    sum.full_scale += level.full_scale;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    fprintf(stderr, "usage: %s FILE.xm [OUT.wav [CHANNEL]]\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(argv[1], &bytes)) {
    fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  Module* module = LoadModuleFromBytes(bytes);
  if (module == nullptr) {
    fprintf(stderr, "%s: refused by the loader\n", argv[1]);
    return 1;
  }
  if (argc == 4) KeepOnlyChannel(module, atoi(argv[3]));
  std::vector<Level> orders;
  std::vector<int16_t> whole;
  int32_t end_order = 0, end_row = 0;
  if (!RenderPass(module, &orders, argc >= 3 ? &whole : nullptr, &end_order, &end_row)) return 1;
  // What the printing needs from the module is copied out before FreeModule.
  int channel_count = module->channel_count;
  std::vector<int32_t> rows = RowsPerOrder(module);
  double seconds_per_row = module->samples_per_tick * module->speed / 44100.0;
  FreeModule(module);
  if (argc >= 3) WriteWav(argv[2], whole);

  Level total = Sum(orders);
  int32_t total_rows = 0;
  for (int32_t count : rows) total_rows += count;
  printf("%s: %zu bytes, %d rows, %.2f s (%lld frames)\n", argv[1], bytes.size(), total_rows,
         total_rows * seconds_per_row, static_cast<long long>(total.samples / 2));
  printf("peak %d (%.2f dBFS), RMS %.2f dBFS, full-scale samples %lld\n", total.peak, total.PeakDb(),
         total.RmsDb(), static_cast<long long>(total.full_scale));
  for (size_t i = 0; i < orders.size(); ++i) {
    printf("  order %zu: %3d rows %6.2f s  peak %6.2f dBFS  RMS %6.2f dBFS\n", i, rows[i],
           rows[i] * seconds_per_row, orders[i].PeakDb(), orders[i].RmsDb());
  }
  printf("after one pass: order %d row %d\n", end_order, end_row);
  // With a channel argument the render above was already that channel alone.
  if (argc == 4) return 0;

  for (int solo = 0; solo < channel_count; ++solo) {
    Module* alone = LoadModuleFromBytes(bytes);
    if (alone == nullptr) return 1;
    KeepOnlyChannel(alone, solo);
    std::vector<Level> levels;
    RenderPass(alone, &levels, nullptr, &end_order, &end_row);
    FreeModule(alone);
    Level sum = Sum(levels);
    printf("  channel %d alone: peak %6.2f dBFS  RMS %6.2f dBFS\n", solo, sum.PeakDb(), sum.RmsDb());
  }
  return 0;
}
