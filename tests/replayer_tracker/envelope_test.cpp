// The tracker's envelopes tick by tick: interpolation from the note's first
// tick, the sustain point held until key-off, loops (and a loop that ends on
// the sustain point once the key is up), fade-out, key-off without an
// envelope, and a panning envelope's swing.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "replayer/module.h"
#include "replayer/tracker/tracker_channel.h"
#include "replayer/tracker/tracker_output.h"
#include "replayer/tracker/tracker_state.h"

namespace {

struct EnvelopeCase {
  const char* name;
  std::vector<std::pair<uint16_t, uint16_t>> points;
  uint8_t flags;
  uint8_t sustain, loop_start, loop_end;
  uint16_t fadeout;  // per tick, on the engine's 65536 scale
  int key_off_tick;  // -1 never
  std::vector<int32_t> volumes;  // final volume × 64, one per tick from the note's first
};

std::vector<int32_t> Heard(const EnvelopeCase& c) {
  Instrument instrument = {};
  instrument.volume_point_count = static_cast<uint8_t>(c.points.size());
  for (size_t i = 0; i < c.points.size(); ++i) instrument.volume_points[i] = {c.points[i].first, c.points[i].second};
  instrument.volume_envelope_flags = c.flags;
  instrument.volume_sustain_point = c.sustain;
  instrument.volume_loop_start_point = c.loop_start;
  instrument.volume_loop_end_point = c.loop_end;
  instrument.fadeout = c.fadeout;
  TrackerChannel channel = {};
  channel.instrument = &instrument;
  channel.real_volume = channel.out_volume = 64;
  channel.out_panning = 128;
  RetriggerEnvelopes(&channel);
  std::vector<int32_t> heard;
  for (size_t tick = 0; tick < c.volumes.size(); ++tick) {
    if (static_cast<int>(tick) == c.key_off_tick) KeyOff(&channel);
    StepEnvelopes(&channel);
    heard.push_back(static_cast<int32_t>(channel.final_volume * 64.0f + 0.5f));
  }
  return heard;
}

TEST(TrackerEnvelopes, VolumeEnvelopesStepAsTheTrackerSteps) {
  const uint8_t ON = ENVELOPE_ON, SUSTAIN = ENVELOPE_SUSTAIN, LOOP = ENVELOPE_LOOP;
  const EnvelopeCase CASES[] = {
      {"rise and hold", {{0, 0}, {4, 64}}, ON, 0, 0, 0, 0, -1, {0, 16, 32, 48, 64, 64, 64}},
      {"truncated slope", {{0, 0}, {3, 64}}, ON, 0, 0, 0, 0, -1, {0, 21, 43, 64, 64}},
      {"sustain until key-off", {{0, 64}, {2, 32}, {4, 0}}, ON | SUSTAIN, 1, 0, 0, 0, 5, {64, 48, 32, 32, 32, 32, 16, 0, 0}},
      {"key-off before sustain", {{0, 64}, {2, 32}, {4, 0}}, ON | SUSTAIN, 1, 0, 0, 0, 1, {64, 48, 32, 16, 0, 0}},
      {"loop", {{0, 0}, {2, 64}, {4, 0}}, ON | LOOP, 0, 1, 2, 0, -1, {0, 32, 64, 32, 64, 32}},
      {"loop back", {{0, 64}, {2, 0}, {4, 64}}, ON | LOOP, 0, 0, 2, 0, -1, {64, 32, 0, 32, 64, 32, 0, 32, 64}},
      // Held, the loop ending on the sustain point is taken; released, not.
      {"loop on sustain released", {{0, 64}, {2, 32}, {4, 0}}, ON | SUSTAIN | LOOP, 1, 0, 1, 0, 4,
       {64, 48, 64, 48, 32, 16, 0, 0}},
      {"fade after key-off", {{0, 64}, {8, 64}}, ON, 0, 0, 0, 16384, 2, {64, 64, 48, 32, 16, 0, 0}},
      {"no envelope: key-off silences", {}, 0, 0, 0, 0, 16384, 2, {64, 64, 0, 0}},
  };
  for (const EnvelopeCase& c : CASES) EXPECT_EQ(c.volumes, Heard(c)) << c.name;
}

TEST(TrackerEnvelopes, PanningEnvelopeSwingsWithinTheRoomLeft) {
  Instrument instrument = {};
  instrument.panning_point_count = 3;
  instrument.panning_points[0] = {0, 32};
  instrument.panning_points[1] = {2, 64};
  instrument.panning_points[2] = {4, 0};
  instrument.panning_envelope_flags = ENVELOPE_ON;
  TrackerChannel channel = {};
  channel.instrument = &instrument;
  channel.out_volume = 64;
  channel.out_panning = 192;  // 64 of room towards the right edge
  RetriggerEnvelopes(&channel);
  std::vector<int32_t> pans;
  for (int tick = 0; tick < 5; ++tick) {
    StepEnvelopes(&channel);
    pans.push_back(channel.final_panning);
  }
  EXPECT_EQ((std::vector<int32_t>{192, 224, 255, 192, 128}), pans);
}

}  // namespace
