// Fade-out, the volume and panning envelopes (sustain, loops, the tracker's
// 16-bit counters) and auto-vibrato with its sweep, stepped once a tick on a
// track after its effects. Mixing loop's thread; tracker state and the song's
// instruments.
#include <math.h>

#include "replayer/module.h"
#include "replayer/tracker/tracker_output.h"
#include "replayer/tracker/tracker_state.h"

namespace {

// Turns a track's out_ values into the final_ volume, panning and period, which TrackerTick
// follows with UpdateTrackerVoice. StepEnvelopes applies the fade-out, then runs both envelopes
// through the same StepEnvelope, then adds auto-vibrato. The out_ fields are only read, so nothing
// added here builds up in them. Counters, fade level and sweep do carry over between calls, so a
// second call within a tick would make them run too fast.
constexpr int32_t ENVELOPE_TOP = 64 * 256;
constexpr int32_t HIGHEST_PERIOD = 31999;
constexpr double TWO_PI = 6.283185307179586;

// A view of one envelope, built for each step so that volume and panning share the stepping code;
// the points stay the instrument's.
struct EnvelopeShape {
  const EnvelopePoint* points;
  int32_t count;
  int32_t sustain;
  int32_t loop_start;
  int32_t loop_end;
  uint8_t flags;
};

// One tick of an envelope; returns its value in 1/256 units (0..64 × 256).
int32_t StepEnvelope(EnvelopeRun* run, const EnvelopeShape& shape, bool sustain_active) {
  const EnvelopePoint* points = shape.points;
  const int32_t count = shape.count;
  int32_t point = run->point;
  if (point < 0 || point >= MAX_ENVELOPE_POINTS) point = 0;
  bool interpolated = false;
  int32_t value = 0;
  run->tick = static_cast<uint16_t>(run->tick + 1);
  // run->point names the point being approached. Between points only the slope is added; exact
  // equality here sets the value afresh and so removes the slope's rounding error.
  if (run->tick == points[point].x) {
    run->value = points[point].y * 256;
    ++point;
    if ((shape.flags & ENVELOPE_LOOP) != 0) {
      --point;
      // When the loop's end is also the sustain point, a released key skips the jump back, which
      // lets the envelope run on past the loop.
      if (point == shape.loop_end &&
          ((shape.flags & ENVELOPE_SUSTAIN) == 0 || point != shape.sustain || sustain_active)) {
        point = shape.loop_start;
        run->tick = points[point].x;
        run->value = points[point].y * 256;
      }
      ++point;
    }
    if (point < count) {
      bool interpolate = true;
      // While the key is held, the slope of 0 makes the following ticks repeat this point's value.
      if ((shape.flags & ENVELOPE_SUSTAIN) != 0 && sustain_active && point - 1 == shape.sustain) {
        --point;
        run->slope = 0;
        interpolate = false;
      }
      if (interpolate) {
        run->point = point;
        run->slope = 0;
        if (points[point].x > points[point - 1].x) {
          // From (0, 64) to (8, 32) the slope is -1024. This tick returns the point's own 16384,
          // the next one 15360, and tick 8 arrives at 8192.
          run->slope = ((points[point].y - points[point - 1].y) * 256) / (points[point].x - points[point - 1].x);
          value = run->value;
          interpolated = true;
        }
      }
    } else {
      run->slope = 0;
    }
  }
  if (!interpolated) {
    run->value += run->slope;
    value = run->value;
    if (value > ENVELOPE_TOP) {
      value = value > 2 * ENVELOPE_TOP ? ENVELOPE_TOP : 0;
      run->slope = 0;
    }
  }
  return value < 0 ? 0 : value;
}

EnvelopeShape VolumeShape(const Instrument* instrument) {
  return {instrument->volume_points,          instrument->volume_point_count,  instrument->volume_sustain_point,
          instrument->volume_loop_start_point, instrument->volume_loop_end_point, instrument->volume_envelope_flags};
}

EnvelopeShape PanningShape(const Instrument* instrument) {
  return {instrument->panning_points,          instrument->panning_point_count,
          instrument->panning_sustain_point,   instrument->panning_loop_start_point,
          instrument->panning_loop_end_point,  instrument->panning_envelope_flags};
}

// The auto-vibrato's waveform at a position (256 a cycle): -64..64, the
// sine lowering the period (raising the pitch) in its first half.
int32_t AutoVibratoWave(uint8_t type, uint8_t position) {
  switch (type) {
    case 1:
      return position > 127 ? 64 : -64;
    case 2:
      // Rises from 0 to 63, jumps to -64 at position 128 and climbs back to -1; type 3 is the
      // falling counterpart.
      return (((position >> 1) + 64) & 127) - 64;
    case 3:
      return (((0 - (position >> 1)) + 64) & 127) - 64;
    default:
      return static_cast<int32_t>(lround(-64.0 * sin(TWO_PI * position / 256.0)));
  }
}

}  // namespace

void StepEnvelopes(TrackerChannel* channel) {
  const Instrument* instrument = channel->instrument;
  if (!channel->sustain_active) {
    // Comparing first keeps the level from going below 0. From 65536, a speed of 1024 reaches
    // silence in 64 ticks.
    if (channel->fade_level >= channel->fade_speed) {
      channel->fade_level -= channel->fade_speed;
    } else {
      channel->fade_level = 0;
      channel->fade_speed = 0;
    }
  }

  int32_t envelope = ENVELOPE_TOP;
  if ((instrument->volume_envelope_flags & ENVELOPE_ON) != 0) {
    envelope = StepEnvelope(&channel->volume_envelope, VolumeShape(instrument), channel->sustain_active);
  }
  channel->final_volume = static_cast<float>(channel->out_volume) / 64.0f * (static_cast<float>(envelope) / ENVELOPE_TOP) *
                          (static_cast<float>(channel->fade_level) / 65536.0f);

  int32_t pan = channel->out_panning;
  if ((instrument->panning_envelope_flags & ENVELOPE_ON) != 0) {
    const int32_t value = StepEnvelope(&channel->panning_envelope, PanningShape(instrument), channel->sustain_active);
    // The room is the distance to the nearer edge, so the envelope's swing shrinks as the panning
    // leaves the centre: 128 gives 128, 192 gives 64. An envelope value of 32 changes nothing.
    const int32_t room = 128 - (pan >= 128 ? pan - 128 : 128 - pan);
    pan += ((value - 32 * 256) * room) / (32 * 256);
    if (pan < 0) pan = 0;
    if (pan > 255) pan = 255;
  }
  channel->final_panning = pan;

  channel->final_period = channel->out_period;
  if (instrument->auto_vibrato_depth > 0) {
    int32_t amplitude = channel->auto_vibrato_amplitude;
    if (channel->auto_vibrato_sweep > 0) {
      // The amplitude is in 1/256 units of depth. With depth 8 and sweep 256 it grows by 256 a
      // tick and is capped at 2048, which ends the sweep. If the key is released before that, one
      // sweep step alone serves as amplitude and is not stored.
      amplitude = channel->auto_vibrato_sweep;
      if (channel->sustain_active) {
        amplitude += channel->auto_vibrato_amplitude;
        if ((amplitude >> 8) > instrument->auto_vibrato_depth) {
          amplitude = instrument->auto_vibrato_depth << 8;
          channel->auto_vibrato_sweep = 0;
        }
        channel->auto_vibrato_amplitude = amplitude;
      }
    }
    channel->auto_vibrato_position = static_cast<uint8_t>(channel->auto_vibrato_position + instrument->auto_vibrato_rate);
    // A full wave of 64 at amplitude 2048 gives 131072 >> 14 = 8, so the peak offset equals the
    // instrument's depth in period units.
    const int32_t offset = (AutoVibratoWave(instrument->auto_vibrato_type, channel->auto_vibrato_position) * amplitude) >> 14;
    int32_t period = channel->out_period + offset;
    if (period > HIGHEST_PERIOD) period = 0;
    channel->final_period = period;
  }
}
