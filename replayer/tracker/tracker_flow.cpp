// The tracker's tick handler: the row timer, reading a row's cells or running
// the later ticks' effects on every track, the pattern delay, loops, breaks
// and jumps at a row's end, the tick length in whole frames, and
// the record of rows played once through. Mixing loop's thread; the Module's
// playback fields and the tracker's state.
#include <string.h>

#include "audio/mix_loop.h"
#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"
#include "replayer/tracker/tracker_channel.h"
#include "replayer/tracker/tracker_engine.h"
#include "replayer/tracker/tracker_output.h"
#include "replayer/tracker/tracker_pitch.h"
#include "replayer/tracker/tracker_state.h"

TrackerState tracker_state = {};

namespace {

constexpr int32_t MISSING_PATTERN_ROWS = 64;
const PatternCell EMPTY_CELL = {};

int32_t PlayedOrderCount(const Module* module) {
  if (module->song_length < 1) return 1;
  return module->song_length > ORDER_TABLE_SIZE ? ORDER_TABLE_SIZE : module->song_length;
}

int32_t TrackCount(const Module* module) {
  if (module->channel_count < 0) return 0;
  return module->channel_count > MAX_CHANNELS ? MAX_CHANNELS : module->channel_count;
}

const Pattern* PatternAt(const Module* module, int32_t order) {
  if (module->patterns == nullptr || order < 0 || order >= ORDER_TABLE_SIZE) return nullptr;
  const int32_t number = module->order_table[order];
  return number < module->pattern_slots ? &module->patterns[number] : nullptr;
}

// A pattern the file does not have plays as 64 empty rows.
int32_t RowsAt(const Module* module, int32_t order) {
  const Pattern* pattern = PatternAt(module, order);
  if (pattern == nullptr || pattern->row_count <= 0) return MISSING_PATTERN_ROWS;
  return pattern->row_count;
}

const PatternCell& CellAt(const Module* module, int32_t track) {
  const Pattern* pattern = PatternAt(module, module->order);
  if (pattern == nullptr || pattern->cells == nullptr || module->row < 0 || module->row >= pattern->row_count) {
    return EMPTY_CELL;
  }
  return pattern->cells[static_cast<size_t>(module->row) * static_cast<size_t>(module->channel_count) +
                        static_cast<size_t>(track)];
}

// FastTracker 2 (and the trackers that play as it does) pans by the square
// root; the reference plays a song from any other tracker with a linear
// pan law, as those trackers do. FastTracker 2 writes its name padded with
// spaces; a name padded otherwise is another tracker's.
bool SquareRootPanning(const Module* module) {
  const char* name = module->tracker_name;
  return memcmp(name, "FastTracker v2.00   ", 20) == 0 || memcmp(name, "Fasttracker II clone", 20) == 0 ||
         memcmp(name, "OpenMPT ", 8) == 0;
}

bool AnyLoopRunning(const Module* module) {
  for (int32_t c = 0; c < TrackCount(module); ++c) {
    if (tracker_state.channels[c].loop_count != 0) return true;
  }
  return false;
}

// Once through: a row met again outside a pattern loop ends the pass.
void RecordRow(const Module* module) {
  TrackerSong& song = tracker_state.song;
  if (song.pass_ended || AnyLoopRunning(module)) return;
  const int32_t order = module->order;
  const int32_t row = module->row;
  if (order < 0 || order >= ORDER_TABLE_SIZE || row < 0 || row >= 256) return;
  uint8_t& bits = song.visited[order][row >> 3];
  const uint8_t bit = static_cast<uint8_t>(1u << (row & 7));
  if ((bits & bit) != 0) {
    song.pass_ended = true;
    return;
  }
  bits = static_cast<uint8_t>(bits | bit);
}

bool PatternInFile(const Module* module, int32_t order) {
  return module->order_table[order] < module->patterns_in_file;
}

// An order naming a pattern the file does not have is passed over, as the
// reference player does (the song's end wraps to its restart); a song with
// none of its patterns plays its orders as they are.
int32_t SkipMissingPatterns(const Module* module, int32_t order) {
  int32_t at = order;
  for (int32_t i = 0; i < PlayedOrderCount(module); ++i) {
    if (PatternInFile(module, at)) return at;
    at += 1;
    if (at >= PlayedOrderCount(module)) {
      at = module->restart_position;
      if (at < 0 || at >= PlayedOrderCount(module)) at = 0;
    }
  }
  return order;
}

// Takes the position the last row's end (or a caller) set.
void EnterRow(Module* module) {
  if (module->next_order >= 0) module->order = module->next_order;
  if (module->next_row >= 0) module->row = module->next_row;
  module->next_order = -1;
  module->next_row = -1;
  if (module->order < 0 || module->order >= PlayedOrderCount(module)) module->order = 0;
  module->order = SkipMissingPatterns(module, module->order);
  if (module->row < 0 || module->row >= RowsAt(module, module->order)) module->row = 0;
}

// The row's end: pattern delay, loop, break and jump, as the tracker takes
// them; the song's end goes on at the restart position.
void LeaveRow(Module* module) {
  TrackerSong& song = tracker_state.song;
  int32_t row = module->row + 1;
  int32_t order = module->order;
  if (song.pattern_delay > 0) {
    song.pattern_delay_left = song.pattern_delay;
    song.pattern_delay = 0;
  }
  if (song.pattern_delay_left > 0) {
    if (--song.pattern_delay_left > 0) row -= 1;
  }
  if (song.break_flag) {
    song.break_flag = false;
    row = song.break_row;
  }
  if (row >= RowsAt(module, order) || song.jump_flag) {
    row = song.break_row;
    song.break_row = 0;
    song.jump_flag = false;
    order = song.jump_order >= 0 ? song.jump_order : order + 1;
    song.jump_order = -1;
    if (order >= PlayedOrderCount(module)) {
      order = module->restart_position;
      if (order < 0 || order >= PlayedOrderCount(module)) order = 0;
    }
  }
  module->next_order = order != module->order ? order : -1;
  module->next_row = row;
}

void SetTickLength(Module* module) {
  // output_rate × 2.5 / bpm frames in whole frames, the fraction dropped on
  // every tick as the reference player does (130 BPM: 848 frames, not
  // 848.08); carrying it made long songs drift from the reference by a row
  // in a minute and a half.
  if (module->bpm <= 0 || output_rate <= 0) return;
  const uint64_t numerator = static_cast<uint64_t>(output_rate) * 5u;
  const uint64_t denominator = static_cast<uint64_t>(module->bpm) * 2u;
  module->samples_per_tick = static_cast<int32_t>(numerator / denominator);
}

}  // namespace

Module* TrackerTick(Module* module) {
  TrackerSong& song = tracker_state.song;
  const int32_t tracks = TrackCount(module);
  if (module->tick == 0) {
    EnterRow(module);
    song.reading_row = song.pattern_delay_left == 0;
    if (song.reading_row) RecordRow(module);
  }
  for (int32_t c = 0; c < tracks; ++c) {
    TrackerChannel* channel = &tracker_state.channels[c];
    if (module->tick == 0 && song.reading_row) {
      ReadCell(module, channel, CellAt(module, c));
    } else {
      LaterTickEffects(module, channel);
    }
    StepEnvelopes(channel);
    UpdateTrackerVoice(module, channel);
  }
  module->tick += 1;
  if (module->tick >= module->speed) {
    module->tick = 0;
    LeaveRow(module);
  }
  SetTickLength(module);
  return module;
}

void ResetTracker(Module* module) {
  memset(&tracker_state, 0, sizeof tracker_state);
  tracker_state.song.jump_order = -1;
  StopTrackerVoices();
  NotePeriod(true, 0);  // builds the note tables before the first tick
  for (int32_t c = 0; c < MAX_CHANNELS; ++c) {
    TrackerChannel* channel = &tracker_state.channels[c];
    channel->voice = &voices[c];
    channel->instrument = &empty_instrument;
    channel->sample = &silent_sample;
    channel->sustain_active = true;
    channel->fade_level = 65536;
    channel->out_panning = 128;
    channel->old_panning = 128;
    channel->final_panning = 128;
  }
  SetVoiceGainUnits(static_cast<double>(TRACKER_FULL_GAIN) / static_cast<double>(TRACKER_OUTPUT_LEVEL));
  if (module != nullptr) {
    module->tick_samples_left = 0;
    tracker_state.song.square_root_panning = SquareRootPanning(module);
  }
}

bool TrackerPassEnded() { return tracker_state.song.pass_ended; }
