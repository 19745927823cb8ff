// Synthesis of the song's instruments from their recipes: drums from pitch
// sweeps and filtered noise, tonal sounds from additive, FM and plucked-string
// synthesis. Periodic sounds are built from whole cycles so their loops are
// seamless; other loops are cross-faded. Build-time tool code, one thread.
#include "tools/song_compiler/synth.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <set>

namespace {

// Renders one instrument definition into float frames, a pitch and a loop. SynthesiseInstrument
// looks up the generator by name and runs it; the generator reads its settings through Params,
// draws from Noise and appends to the result's pcm. Generators that build whole periods also set a
// loop of their own, and the tonal ones set pitch_hz for later tuning. Parameter errors are
// collected in Params and judged after the generator returns, since only then is it known which
// keys were read. Loop placement, fades and trimming follow, the same for all generators.
constexpr double TWO_PI = 6.283185307179586;
constexpr int32_t NATURAL_LOOP_LEAD_IN = 16;  // frames

// Reads a definition's parameters and remembers which were asked for, so a
// misspelt parameter is reported rather than silently ignored.
struct Params {
  // Borrowed, so the definition has to outlive this object.
  const InstrumentDef* def;
  std::set<std::string> read;
  // Empty while all is well; otherwise the name to report, a later problem replacing an earlier
  // one.
  std::string bad;

  // A missing key gives the fallback. Text that is not entirely a number, such as 12x, marks the
  // key as bad but still returns what strtod made of it, so the generator runs on and the error
  // surfaces afterwards.
  double Number(const char* key, double fallback) {
    read.insert(key);
    auto found = def->params.find(key);
    if (found == def->params.end()) return fallback;
    char* end = nullptr;
    double value = strtod(found->second.c_str(), &end);
    if (end == found->second.c_str() || *end != 0) bad = key;
    return value;
  }
  std::string Text(const char* key, const char* fallback) {
    read.insert(key);
    auto found = def->params.find(key);
    return found == def->params.end() ? fallback : found->second;
  }
  // Commas separate the numbers: "4,5,6" gives three values and an empty text none.
  std::vector<double> List(const char* key, const char* fallback) {
    std::string text = Text(key, fallback);
    std::vector<double> values;
    const char* cursor = text.c_str();
    while (*cursor != 0) {
      char* end = nullptr;
      values.push_back(strtod(cursor, &end));
      // strtod has not moved here, as with the second comma of "4,,6"; without the break the loop
      // would never end.
      if (end == cursor) { bad = key; break; }
      cursor = *end == ',' ? end + 1 : end;
    }
    return values;
  }
};

// xorshift32: a fixed sequence per seed.
struct Noise {
  // Must not be zero: the shifts and xors would then yield zero for ever. From any other value
  // they never reach it.
  uint32_t state;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Read as signed and divided by 2^31, which gives -1..1.
    return static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f;
  }
};

struct OnePole {  // low-pass; high-pass as input minus low-pass
  double coefficient = 0, state = 0;
  // The share of the gap to the input closed per frame: 4000 Hz at a rate of 16726 gives about
  // 0.78. Until this is called the coefficient is 0 and Low stays at 0.
  void SetCutoff(double hz, double rate) { coefficient = 1.0 - exp(-TWO_PI * hz / rate); }
  double Low(double x) { return state += coefficient * (x - state); }
  // Goes through Low and so advances the same state; call only one of the two per frame.
  double High(double x) { return x - Low(x); }
};

// Chamberlin state-variable filter; `damping` is 1/Q.
struct StateVariable {
  double low = 0, band = 0;
  void Step(double x, double hz, double damping, double rate) {
    // Capping the cutoff at a sixth of the rate keeps f at or below 2 * sin(30 degrees) = 1, since
    // this filter becomes unstable when f grows too large. At 16726 Hz the cap is about 2788 Hz.
    double f = 2.0 * sin(3.141592653589793 * std::min(hz, rate / 6.0) / rate);
    // The order matters: low takes the band value of the previous frame, high takes the new low,
    // and band is updated last.
    low += f * band;
    double high = x - low - damping * band;
    band += f * high;
  }
};

int32_t Frames(double seconds, double rate) { return static_cast<int32_t>(lround(seconds * rate)); }

// Counts back from the end, so the very last frame is multiplied by 0 and the sound stops without
// a step. With 33 frames the fade starts at 32/33. A count of 0 skips the loop and with it the
// division.
void FadeTail(std::vector<float>& pcm, int32_t frames) {
  int32_t count = std::min<int32_t>(frames, static_cast<int32_t>(pcm.size()));
  for (int32_t i = 0; i < count; ++i) {
    pcm[pcm.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(count);
  }
}

void Kick(Params& p, double rate, Noise& noise, SynthResult* out) {
  int32_t length = Frames(p.Number("length", 0.3), rate);
  double start = p.Number("start", 160), end = p.Number("end", 45);
  double drop = p.Number("drop", 0.04), decay = p.Number("decay", 0.25);
  double click = p.Number("click", 0.3), drive = p.Number("drive", 1.5);
  double body_noise = p.Number("noise", 0), noise_decay = p.Number("noise_decay", 0.05);
  OnePole click_filter, noise_filter;
  click_filter.SetCutoff(4000, rate);
  noise_filter.SetCutoff(p.Number("noise_cutoff", 2500), rate);
  double phase = 0;
  for (int32_t i = 0; i < length; ++i) {
    double t = i / rate;
    // The phase is summed frame by frame because the frequency keeps falling; sin(TWO_PI * f * t)
    // with a changing f would give the wrong pitch. By default the sweep runs from 160 towards 45
    // Hz and passes about 87 Hz after 0.04 s.
    phase += TWO_PI * (end + (start - end) * exp(-t / drop)) / rate;
    // One draw feeds both filters, so click and body noise are two colourings of the same noise.
    double n = noise.Next();
    double x = sin(phase) * exp(-t / decay) + click * click_filter.Low(n) * exp(-t / 0.004) +
               body_noise * noise_filter.Low(n) * exp(-t / noise_decay);
    // Dividing by tanh(drive) maps an input of 1 back to 1, so more drive adds saturation without
    // moving that point.
    out->pcm.push_back(static_cast<float>(tanh(drive * x) / tanh(drive)));
  }
}

void Snare(Params& p, double rate, Noise& noise, SynthResult* out) {
  int32_t length = Frames(p.Number("length", 0.25), rate);
  double tone = p.Number("tone", 185), tone_decay = p.Number("tone_decay", 0.05);
  double noise_decay = p.Number("noise_decay", 0.12), noise_level = p.Number("noise", 0.8);
  OnePole high, low;
  high.SetCutoff(p.Number("hp", 900), rate);
  low.SetCutoff(p.Number("lp", 7000), rate);
  double phase_a = 0, phase_b = 0;
  for (int32_t i = 0; i < length; ++i) {
    double t = i / rate;
    // Both tones start 1.6 times too high and settle within a few hundredths of a second: 185 Hz
    // begins near 296 Hz.
    double bend = 1.0 + 0.6 * exp(-t / 0.01);
    phase_a += TWO_PI * tone * bend / rate;
    phase_b += TWO_PI * tone * 1.62 * bend / rate;
    double body = (sin(phase_a) + 0.5 * sin(phase_b)) * exp(-t / tone_decay);
    // High-pass, then low-pass, leaves the band between hp and lp.
    double hiss = low.Low(high.High(noise.Next())) * exp(-t / noise_decay);
    out->pcm.push_back(static_cast<float>(tanh(1.4 * (body * (1 - noise_level) + hiss * noise_level * 2.0))));
  }
}

// Metallic hats: six detuned square waves and noise, high-passed.
void Hat(Params& p, double rate, Noise& noise, SynthResult* out) {
  static const double TONES[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  int32_t length = Frames(p.Number("length", 0.08), rate);
  double decay = p.Number("decay", 0.025), metal = p.Number("metal", 0.5);
  double tune = p.Number("tune", 1.0);
  OnePole high, high2;
  high.SetCutoff(p.Number("hp", 6000), rate);
  // A second filter with its own state, in series with the first, for a steeper cut below the same
  // cutoff.
  high2.SetCutoff(p.Number("hp", 6000), rate);
  double phases[6] = {};
  for (int32_t i = 0; i < length; ++i) {
    double t = i / rate, squares = 0;
    for (int k = 0; k < 6; ++k) {
      // Phases are kept in cycles, 0 up to 1, so the first half of each cycle gives +1 and the
      // second -1.
      phases[k] = fmod(phases[k] + TONES[k] * tune / rate, 1.0);
      squares += phases[k] < 0.5 ? 1.0 : -1.0;
    }
    double x = metal * squares / 6.0 + (1 - metal) * noise.Next();
    out->pcm.push_back(static_cast<float>(high2.High(high.High(x)) * exp(-t / decay)));
  }
}

// Filtered noise with a sweeping, optionally wobbling cutoff: wind, risers,
// cymbals.
void FilteredNoise(Params& p, double rate, Noise& noise, SynthResult* out) {
  int32_t length = Frames(p.Number("length", 0.5), rate);
  double from = p.Number("from", 2000), to = p.Number("to", 2000);
  double damping = 1.0 / p.Number("q", 0.8), attack = p.Number("attack", 0.0);
  double decay = p.Number("decay", 0.0), wobble = p.Number("wobble", 0.0);
  double wobble_depth = p.Number("wobble_depth", 0.0);
  std::string mode = p.Text("mode", "band");
  OnePole high;
  high.SetCutoff(p.Number("hp", 20), rate);
  StateVariable filter;
  for (int32_t i = 0; i < length; ++i) {
    double t = i / rate, fraction = static_cast<double>(i) / length;
    // The sweep is geometric, equal musical steps in equal times: from 500 to 2000 it stands at
    // 1000 halfway, before the wobble is applied.
    double cutoff = from * pow(to / from, fraction) * (1.0 + wobble_depth * sin(TWO_PI * wobble * t));
    filter.Step(noise.Next(), cutoff, damping, rate);
    double x = mode == "low" ? filter.low : filter.band;
    // Zero switches attack or decay off. The decay runs from the first frame, so it already acts
    // during the attack.
    double level = (attack > 0 ? std::min(1.0, t / attack) : 1.0) * (decay > 0 ? exp(-t / decay) : 1.0);
    out->pcm.push_back(static_cast<float>(high.High(x) * level));
  }
}

// Amplitude of harmonic k (1-based) for a named shape.
double ShapeHarmonic(const std::string& shape, int k, double width) {
  if (shape == "saw") return 1.0 / k;
  if (shape == "square") return (k % 2) ? 1.0 / k : 0.0;
  // Odd harmonics with alternating sign: 1, -1/9, 1/25 for k = 1, 3, 5.
  if (shape == "triangle") return (k % 2) ? ((k / 2) % 2 ? -1.0 : 1.0) / (k * k) : 0.0;
  if (shape == "pulse") return sin(3.141592653589793 * k * width) / k;
  return k == 1 ? 1.0 : 0.0;  // sine
}

// Band-limited additive cycle(s): `cycle` frames per period, `cycles` periods.
void Wave(Params& p, double rate, Noise&, SynthResult* out) {
  int32_t cycle = static_cast<int32_t>(p.Number("cycle", 64));
  int32_t cycles = static_cast<int32_t>(p.Number("cycles", 1));
  std::string shape = p.Text("shape", "sine");
  double width = p.Number("width", 0.5), bright = p.Number("bright", 1.0);
  std::vector<double> partials = p.List("partials", "");
  // Harmonics stop below half the sample rate, where they would alias: a cycle of 64 frames allows
  // 31.
  int limit = std::min<int>(static_cast<int>(p.Number("harmonics", 64)), cycle / 2 - 1);
  // Comes after all the reads. Returning earlier would leave valid keys unread, and
  // SynthesiseInstrument would report them as unknown.
  if (cycle < 8 || cycles < 1) { p.bad = "cycle"; return; }
  for (int32_t i = 0; i < cycle * cycles; ++i) {
    // The angle restarts with each cycle, so all cycles are identical and the loop closes exactly.
    double x = 0, angle = TWO_PI * (i % cycle) / cycle;
    for (int k = 1; k <= limit; ++k) {
      // An explicit list of partials replaces both shape and bright; harmonics past its end are
      // silent.
      double amplitude = partials.empty() ? ShapeHarmonic(shape, k, width) * pow(bright, k - 1)
                         : (k <= static_cast<int>(partials.size()) ? partials[k - 1] : 0.0);
      if (amplitude != 0) x += amplitude * sin(k * angle);
    }
    out->pcm.push_back(static_cast<float>(x));
  }
  out->pitch_hz = rate / cycle;
  out->loop_start = 0;
  // A positive length tells SynthesiseInstrument that the sound brings its own loop.
  out->loop_length = cycle * cycles;
}

// A chord of detuned band-limited saws in whole cycles of one loop: voice i
// makes ratio_i × unit cycles per loop, its detuned twins one cycle more and
// less, so the chorus beats at rate / loop and the loop is seamless.
void Chord(Params& p, double rate, Noise& noise, SynthResult* out) {
  std::vector<double> ratios = p.List("ratios", "4,5,6");
  double unit = p.Number("unit", 25), pitch = p.Number("pitch", 261.63);
  double detune_level = p.Number("detune_level", 0.6), bright = p.Number("bright", 0.8);
  int harmonics = static_cast<int>(p.Number("harmonics", 12));
  double root_cycles = ratios.empty() ? 0 : ratios[0] * unit;
  // Rounded to whole frames. The defaults give 100 root cycles in 6393 frames, about 0.38 s, and
  // the pitch stored below is computed from this length, so tuning sees the real value. The loop
  // closes only if ratio * unit is a whole number for each voice.
  int32_t length = static_cast<int32_t>(lround(root_cycles * rate / pitch));
  if (length < 64) { p.bad = "ratios"; return; }
  std::vector<std::pair<double, double>> voices;  // (cycles per loop, level)
  for (double ratio : ratios) {
    double cycles = ratio * unit;
    voices.emplace_back(cycles, 1.0);
    voices.emplace_back(cycles + 1, detune_level);
    voices.emplace_back(cycles - 1, detune_level);
  }
  out->pcm.assign(length, 0.0f);
  for (const auto& voice : voices) {
    // Each voice starts at a random phase so that their peaks do not pile up. Multiplying the
    // offset by k further down shifts the voice as a whole and keeps its waveform.
    double offset = TWO_PI * (noise.Next() * 0.5 + 0.5);
    // A harmonic with length / 2 or more cycles per loop would lie at or above half the rate.
    for (int k = 1; k <= harmonics && k * voice.first < length / 2; ++k) {
      double amplitude = voice.second * pow(bright, k - 1) / k;
      for (int32_t i = 0; i < length; ++i) {
        out->pcm[i] += static_cast<float>(amplitude * sin(k * (TWO_PI * voice.first * i / length + offset)));
      }
    }
  }
  out->pitch_hz = root_cycles * rate / length;
  out->loop_start = 0;
  out->loop_length = length;
}

// Two-operator FM with a decaying index.
void Bell(Params& p, double rate, Noise&, SynthResult* out) {
  int32_t length = Frames(p.Number("length", 0.5), rate);
  double carrier = p.Number("carrier", 523.25), ratio = p.Number("ratio", 3.5);
  double index = p.Number("index", 2.0), index_decay = p.Number("index_decay", 0.15);
  double floor_index = p.Number("index_floor", 0.2), decay = p.Number("decay", 0.0);
  for (int32_t i = 0; i < length; ++i) {
    double t = i / rate;
    // The index falls from `index` towards `index_floor`, so the tone starts bright and mellows:
    // with the defaults it is 2.0 at first and about 0.86 after 0.15 s.
    double modulation = (floor_index + (index - floor_index) * exp(-t / index_decay)) *
                        sin(TWO_PI * carrier * ratio * t);
    double level = decay > 0 ? exp(-t / decay) : 1.0;
    out->pcm.push_back(static_cast<float>(sin(TWO_PI * carrier * t + modulation) * level));
  }
  out->pitch_hz = carrier;
}

// Karplus-Strong plucked string.
void Pluck(Params& p, double rate, Noise& noise, SynthResult* out) {
  int32_t length = Frames(p.Number("length", 0.5), rate);
  double pitch = p.Number("pitch", 261.63), damping = p.Number("damping", 0.996);
  // Averaging two neighbours in the loop below adds half a frame of delay, hence the 0.5 here and
  // in pitch_hz. For 261.63 Hz at a rate of 16726 the line is 63 frames long and really sounds at
  // 263.4 Hz; recording that lets the tuning correct it.
  int32_t delay = std::max<int32_t>(2, static_cast<int32_t>(lround(rate / pitch - 0.5)));
  OnePole soften;
  soften.SetCutoff(p.Number("bright", 3000), rate);
  std::vector<double> line(delay);
  for (double& value : line) value = soften.Low(noise.Next());
  double previous = 0;
  for (int32_t i = 0; i < length; ++i) {
    double current = line[i % delay];
    // Each pass around the line averages neighbouring frames and scales by damping, so high
    // harmonics die first, as on a string.
    line[i % delay] = damping * 0.5 * (current + previous);
    previous = current;
    out->pcm.push_back(static_cast<float>(current));
  }
  out->pitch_hz = rate / (delay + 0.5);
}

// A short woody click: a damped sine and a noise burst.
void Click(Params& p, double rate, Noise& noise, SynthResult* out) {
  int32_t length = Frames(p.Number("length", 0.05), rate);
  double tone = p.Number("tone", 1700), decay = p.Number("decay", 0.012);
  double noise_level = p.Number("noise", 0.3);
  OnePole high;
  high.SetCutoff(2000, rate);
  for (int32_t i = 0; i < length; ++i) {
    double t = i / rate;
    double x = (sin(TWO_PI * tone * t) + noise_level * high.High(noise.Next())) * exp(-t / decay);
    out->pcm.push_back(static_cast<float>(x));
  }
}

// Makes a forward loop over non-periodic sound seamless: the loop's last
// frames blend into the frames that lead up to its start.
void CrossfadeLoop(std::vector<float>& pcm, int32_t start, int32_t length, int32_t fade) {
  // No more frames than exist before the start, and at most half the loop. A loop that starts at 0
  // therefore gets no fade.
  fade = std::min({fade, start, length / 2});
  for (int32_t i = 0; i < fade; ++i) {
    float t = static_cast<float>(i + 1) / static_cast<float>(fade + 1);
    // With start 1000, length 500 and fade 100, frames 1400..1499 blend into 900..999. The last
    // one is almost frame 999, so the jump back to 1000 continues smoothly. The ranges read and
    // written do not overlap.
    int32_t at = start + length - fade + i;
    pcm[at] = pcm[at] * (1.0f - t) + pcm[start - fade + i] * t;
  }
}

}  // namespace

bool SynthesiseInstrument(const InstrumentDef& def, SynthResult* result, std::string* error) {
  // One signature for the whole table, which is why Wave and Bell take a Noise they do not use.
  typedef void (*Kind)(Params&, double, Noise&, SynthResult*);
  static const std::pair<const char*, Kind> KINDS[] = {
      {"kick", Kick},   {"snare", Snare}, {"hat", Hat},   {"noise", FilteredNoise}, {"wave", Wave},
      {"chord", Chord}, {"bell", Bell},   {"pluck", Pluck}, {"click", Click}};
  Kind kind = nullptr;
  for (const auto& entry : KINDS) {
    if (def.synth == entry.first) kind = entry.second;
  }
  std::string where = "line " + std::to_string(def.line) + ", instrument " + def.name + ": ";
  if (kind == nullptr) {
    *error = where + "unknown synth '" + def.synth + "'";
    return false;
  }
  Params params{&def, {}, {}};
  // Seeded from the definition's number, so repeated builds give the same sound, while renumbering
  // an instrument changes its noise.
  Noise noise{0x9E3779B9u ^ static_cast<uint32_t>(def.number * 7919)};
  *result = SynthResult();
  // Stays -1 unless the generator sets a loop of its own.
  result->loop_length = -1;
  // Both are read before the generator runs, so they count as known keys for any synth, even where
  // the chosen loop makes no use of them.
  double xfade = params.Number("xfade", 0.02);
  double tail = params.Number("tail", 0.002);
  kind(params, def.rate, noise, result);
  for (const auto& param : def.params) {
    if (!params.read.count(param.first)) params.bad = param.first + " (unknown)";
  }
  // A sound without frames is blamed on its length.
  if (!params.bad.empty() || result->pcm.empty()) {
    *error = where + "bad parameter " + (params.bad.empty() ? "length" : params.bad);
    return false;
  }
  int32_t size = static_cast<int32_t>(result->pcm.size());
  bool natural_loop = result->loop_length > 0;
  // Drops any loop the generator made: a wave defined without a loop plays once and fades out.
  if (def.loop == LoopKind::NONE) {
    result->loop_start = 0;
    result->loop_length = 0;
    FadeTail(result->pcm, Frames(tail, def.rate));
  } else if (def.loop_start_seconds >= 0) {
    // A loop to the very end may overshoot it by the rounding of one frame.
    int32_t end = std::min(size, Frames(def.loop_start_seconds + def.loop_length_seconds, def.rate));
    result->loop_start = Frames(def.loop_start_seconds, def.rate);
    result->loop_length = end - result->loop_start;
    // Explicit times override the generator's own loop, and the result is then treated as
    // non-periodic.
    natural_loop = false;
  } else if (!natural_loop) {
    *error = where + "a loop of this sound needs its start and length";
    return false;
  }
  // The second test matters, because natural_loop is still true for a periodic sound whose
  // definition asks for no loop.
  if (natural_loop && def.loop != LoopKind::NONE) {
    // A lead-in of the period's last frames before the loop: a mixer that
    // lands a little short of the loop's start when it turns then still reads
    // the same waveform, and never reads before the sample.
    std::vector<float> lead_in(result->pcm.end() - NATURAL_LOOP_LEAD_IN, result->pcm.end());
    result->pcm.insert(result->pcm.begin(), lead_in.begin(), lead_in.end());
    result->loop_start += NATURAL_LOOP_LEAD_IN;
    // The bounds check below needs the new size: a wave of 64 frames is now 80 long, with its loop
    // at 16..79.
    size = static_cast<int32_t>(result->pcm.size());
  }
  if (def.loop != LoopKind::NONE) {
    if (result->loop_length < 2 || result->loop_start < 0 || result->loop_start + result->loop_length > size) {
      *error = where + "the loop does not fit the sound's " + std::to_string(size) + " frames";
      return false;
    }
    // Nothing after the loop is ever heard.
    result->pcm.resize(result->loop_start + result->loop_length);
    // A ping-pong loop turns round instead of jumping, and a natural loop already closes, so
    // neither is cross-faded.
    if (def.loop == LoopKind::FORWARD && !natural_loop) {
      CrossfadeLoop(result->pcm, result->loop_start, result->loop_length, Frames(xfade, def.rate));
    }
  }
  return true;
}
