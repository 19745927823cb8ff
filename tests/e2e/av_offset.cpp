// Heard against shown, on the wall clock: for every order change of a run of
// the intro, the time the order's first sample left the sound server's sink
// against the time of the first frame that shows the order's trigger.
// Usage: av_offset SONG.xm RENDER.wav RECORDING.raw STAMPS GRAB.txt TRIGGERS
//   RECORDING and STAMPS are pcm_blocks stamp's output for a recording of the
//   sink's monitor; GRAB.txt is ffmpeg's signalstats metadata of a
//   wall-clock (-copyts) x11grab of the window's middle; TRIGGERS the orders
//   to time, each with the look its trigger brings: "0:flash,1:flash,2:red";
//   a look ending in "?" is timed and printed but not held to the bound.
//   Prints one line per order change and the figures; exits 1 when a
//   trigger shows more than 20 ms early or more than 20 ms plus one of the
//   intro's frames late (each plus the grab's own period), when a listed
//   order is not timed (never heard, outside the grab, its look not found
//   within 3 s of its sound), or when the intro drew fewer than 15 frames a
//   second, where a frame's wait alone would pass a late look.
// Test helper, one thread. Depends on the replayer (for where each order
// starts), xm_bytes and pcm_blocks.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/mix_loop.h"
#include "replayer/module.h"
#include "tests/support/pcm_blocks/pcm_blocks.h"
#include "tests/support/pcm_blocks/pcm_files.h"
#include "tools/xm_bytes/xm_bytes.h"

namespace {

constexpr double RATE = 44100.0;
constexpr double GOAL_MS = 20.0;  // one output block: a row shows when its block is heard
// How far from its sound a look is looked for: a look a second late is a
// fault to time, not to miss. Before the sound the search begins no sooner
// than the grab, which must have begun at least LEAD_S before the sound.
constexpr double SEARCH_S = 3.0;
constexpr double LEAD_S = 1.0;
// Below this the bound, which allows one frame's wait, would grow with the
// slowness; the run fails instead.
constexpr double FRAME_RATE_FLOOR = 15.0;

struct OrderStart {
  int order;
  int64_t frame;  // the first frame of its row 0, counted from the song's start
};

// Steps the tick engine as the mixing loop does, without mixing: a tick
// every samples_per_tick frames. An order starts where its row 0 does.
std::vector<OrderStart> OrderStarts(Module* module, int64_t frames) {
  std::vector<OrderStart> starts;
  ResetPlayback(module);
  int last_order = -1;
  int last_row = -1;
  for (int64_t frame = 0; frame < frames;) {
    module->tick_handler(module);
    if (module->row == 0 && (module->order != last_order || last_row != 0)) {
      starts.push_back(OrderStart{module->order, frame});
    }
    last_order = module->order;
    last_row = module->row;
    frame += module->samples_per_tick > 0 ? module->samples_per_tick : 1;
  }
  return starts;
}

struct Piece {
  int64_t arrived_us;
  int64_t bytes;
};

struct GrabFrame {
  double seconds;
  double y;
  double v;
};

bool ReadGrab(const char* path, std::vector<GrabFrame>* frames) {
  FILE* file = fopen(path, "r");
  if (file == nullptr) return false;
  char line[512];
  GrabFrame frame = {0, -1, -1};
  bool have_time = false;
  while (fgets(line, sizeof(line), file) != nullptr) {
    // x11grab counts in wall-clock microseconds; pts_time is printed too
    // coarsely to use.
    const char* at = strstr(line, " pts:");
    if (at != nullptr) {
      if (have_time && frame.y >= 0) frames->push_back(frame);
      frame = GrabFrame{static_cast<double>(strtoll(at + 5, nullptr, 10)) / 1e6, -1, -1};
      have_time = true;
    } else if ((at = strstr(line, "YAVG=")) != nullptr) {
      frame.y = strtod(at + 5, nullptr);
    } else if ((at = strstr(line, "VAVG=")) != nullptr) {
      frame.v = strtod(at + 5, nullptr);
    }
  }
  if (have_time && frame.y >= 0) frames->push_back(frame);
  fclose(file);
  return true;
}

// Whether a grabbed frame shows the look of a trigger: the flash at its
// height is white under the scan lines (a mean luma near 197, where the noise
// and the zoom stay below 185); the dark red background of the last order
// has a high red difference.
bool Shows(const std::string& look, const GrabFrame& frame) {
  if (look == "flash") return frame.y > 190.0;
  if (look == "red") return frame.v > 160.0;
  return false;
}

int Fail(const char* what) {
  fprintf(stderr, "av_offset: %s\n", what);
  return 1;
}

int Measure(char** argv) {
  std::vector<uint8_t> song_bytes;
  std::vector<uint32_t> render;
  std::vector<uint32_t> recorded;
  std::vector<PcmStamp> stamps;
  std::string error;
  if (!ReadFileBytes(argv[0], &song_bytes)) return Fail("cannot read the song");
  if (!ReadPcmFrames(argv[1], &render, &error) || !ReadPcmFrames(argv[2], &recorded, &error) ||
      !ReadPcmStamps(argv[3], &stamps, &error)) {
    return Fail(error.c_str());
  }
  if (stamps.empty()) return Fail("the recording has no arrival times");
  std::vector<GrabFrame> grab;
  if (!ReadGrab(argv[4], &grab) || grab.size() < 10) return Fail("the grab has no frames");
  Module* module = LoadModuleFromBytes(song_bytes);
  if (module == nullptr) return Fail("the song does not load");
  std::vector<OrderStart> starts = OrderStarts(module, static_cast<int64_t>(render.size()));
  FreeModule(module);

  // Where each frame of the render lies in the recording.
  PcmBlocksSettings settings = DefaultPcmBlocksSettings();
  PcmComparison comparison;
  if (!ComparePcmBlocks(recorded.data(), static_cast<int64_t>(recorded.size()), render.data(),
                        static_cast<int64_t>(render.size()), settings, &comparison) ||
      comparison.in_order_blocks == 0) {
    return Fail("the recording does not match the render");
  }
  // The sample clock on the wall clock: each piece arrived no sooner than its
  // last frame left the sink, so the earliest of them, frame for frame, gives
  // the time the sink played recorded frame 0.
  double origin_us = 1e300;
  for (const PcmStamp& stamp : stamps) {
    origin_us = std::min(origin_us, static_cast<double>(stamp.unix_us) - stamp.frames / RATE * 1e6);
  }
  printf("av_offset: %lld of %zu blocks in order, %lld frames lost, %lld repeated\n",
         static_cast<long long>(comparison.in_order_blocks), comparison.blocks.size(),
         static_cast<long long>(comparison.lost_frames),
         static_cast<long long>(comparison.repeated_frames));

  // The intro's frame interval: the picture changes on every frame it draws.
  std::vector<double> changes;
  for (size_t i = 1; i < grab.size(); ++i) {
    if (grab[i].y != grab[i - 1].y || grab[i].v != grab[i - 1].v) changes.push_back(grab[i].seconds);
  }
  std::vector<double> intervals;
  for (size_t i = 1; i < changes.size(); ++i) intervals.push_back(changes[i] - changes[i - 1]);
  std::sort(intervals.begin(), intervals.end());
  double frame_ms = intervals.empty() ? 0.0 : intervals[intervals.size() / 2] * 1000.0;
  std::vector<double> grab_steps;
  for (size_t i = 1; i < grab.size(); ++i) grab_steps.push_back(grab[i].seconds - grab[i - 1].seconds);
  std::sort(grab_steps.begin(), grab_steps.end());
  double grab_ms = grab_steps[grab_steps.size() / 2] * 1000.0;
  double bound_ms = GOAL_MS + frame_ms + grab_ms;
  printf("av_offset: intro frame %.1f ms, grab %.1f ms; bound %.1f ms early to %.1f ms late\n",
         frame_ms, grab_ms, GOAL_MS + grab_ms, bound_ms);

  int failures = 0;
  if (frame_ms <= 0.0 || frame_ms > 1000.0 / FRAME_RATE_FLOOR) {
    printf("av_offset: the intro drew %.1f frames a second, below the floor of %.0f: a run this "
           "slow cannot be held to the bound\n",
           frame_ms > 0.0 ? 1000.0 / frame_ms : 0.0, FRAME_RATE_FLOOR);
    ++failures;
  }
  // Every listed order must be timed; the ones met are struck off here.
  std::vector<int> listed;
  for (size_t at = 0; at < strlen(argv[5]);) {
    listed.push_back(atoi(argv[5] + at));
    const char* comma = strchr(argv[5] + at, ',');
    if (comma == nullptr) break;
    at = static_cast<size_t>(comma - argv[5]) + 1;
  }
  int measured = 0;
  double worst_ms = 0.0;
  std::string triggers = argv[5];
  for (const OrderStart& start : starts) {
    std::string key = std::to_string(start.order) + ":";
    size_t at = ("," + triggers).find("," + key);
    if (at == std::string::npos) continue;
    std::string look = triggers.substr(at + key.size());
    look = look.substr(0, look.find(','));
    bool held = look.empty() || look.back() != '?';
    if (!held) look.pop_back();
    listed.erase(std::remove(listed.begin(), listed.end(), start.order), listed.end());
    // Frames before the song's first sound are silence, found nowhere in
    // the recording; they lie as far before the recorded first sound.
    int64_t lead = std::max<int64_t>(0, comparison.reference_first_sound - start.frame);
    int64_t recorded_at = RecordedFrameOf(comparison, settings, start.frame + lead);
    if (recorded_at < 0) {
      printf("av_offset: order %d at song frame %lld: never heard\n", start.order,
             static_cast<long long>(start.frame));
      ++failures;
      continue;
    }
    recorded_at -= lead;
    double heard_s = (origin_us + recorded_at / RATE * 1e6) / 1e6;
    if (heard_s - LEAD_S < grab.front().seconds || heard_s + SEARCH_S > grab.back().seconds) {
      printf("av_offset: order %d (%s) at song frame %lld: heard at %.3f s, outside the grab's "
             "%.3f to %.3f s less %.0f s before and %.0f s after\n",
             start.order, look.c_str(), static_cast<long long>(start.frame), heard_s,
             grab.front().seconds, grab.back().seconds, LEAD_S, SEARCH_S);
      ++failures;
      continue;
    }
    // The first frame with the look after one without it, from 3 s before
    // the sound (a look still fading from an earlier trigger is not taken).
    double shown_s = -1.0;
    bool clear_before = false;
    for (const GrabFrame& frame : grab) {
      if (frame.seconds < heard_s - SEARCH_S) continue;
      if (frame.seconds > heard_s + SEARCH_S) break;
      if (!Shows(look, frame)) {
        clear_before = true;
      } else if (clear_before) {
        shown_s = frame.seconds;
        break;
      }
    }
    if (shown_s < 0) {
      printf("av_offset: order %d (%s) at song frame %lld: not shown within 3 s of its sound\n",
             start.order, look.c_str(), static_cast<long long>(start.frame));
      ++failures;
      continue;
    }
    double offset_ms = (shown_s - heard_s) * 1000.0;
    ++measured;
    if (held) worst_ms = std::max(worst_ms, offset_ms < 0 ? -offset_ms : offset_ms);
    // A frame can only show a trigger after the sound is heard: its wait
    // for the next frame is allowed late, never early.
    bool within = offset_ms >= -(GOAL_MS + grab_ms) && offset_ms <= bound_ms;
    printf("av_offset: order %d (%s) at song frame %lld: shown %+.1f ms after it was heard%s\n",
           start.order, look.c_str(), static_cast<long long>(start.frame), offset_ms,
           within ? "" : held ? "  OUT OF BOUND" : "  (out of bound, not held to it)");
    if (!within && held) ++failures;
  }
  printf("av_offset: %d order changes timed, worst held to the bound %.1f ms\n", measured, worst_ms);
  for (int order : listed) {
    printf("av_offset: order %d is listed but never started in the rendered song\n", order);
    ++failures;
  }
  if (measured == 0) return Fail("no order change was timed");
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7) return Measure(argv + 1);
  fprintf(stderr,
          "usage: av_offset SONG.xm RENDER.wav RECORDING.raw STAMPS GRAB.txt TRIGGERS\n");
  return 2;
}
