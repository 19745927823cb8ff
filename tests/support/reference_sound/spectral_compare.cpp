// Window spectra, level contours and their comparison (see
// spectral_compare.h). Test code, one thread; a radix-2 FFT of its own.
#include "tests/support/reference_sound/spectral_compare.h"

#include <math.h>

#include <complex>

#include "tests/support/pcm_blocks/pcm_files.h"

namespace {

// Compares two stereo sounds by spectrum and level, and finds where a recording lies in a
// reference. The loading functions bring samples to floats from -1 to 1, left and right
// interleaved. CompareSounds steps through both sounds in hops, with levels from WindowLevel and
// SideLevel and spectra from WindowSpectrum, which applies HannWindow and runs Fft. AlignRecording
// uses levels and samples but no spectra; the offset it returns can be passed to SoundPiece, so
// that the pieces compared begin at the same moment.
constexpr double PI = 3.14159265358979323846;

// In-place radix-2 FFT of a power-of-two length.
void Fft(std::vector<std::complex<double>>& data) {
  const size_t n = data.size();
  // Puts the data in bit-reversed order: j is i with its bits mirrored, counted up by carrying
  // from the top bit downwards. With n = 8, i = 1 meets j = 4, and `i < j` swaps that pair once
  // instead of swapping it back at i = 4.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  // Each round joins neighbouring transforms of half the length into one of `length`, until a
  // single one covers all n values.
  for (size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2.0 * PI / static_cast<double>(length);
    const std::complex<double> step(cos(angle), sin(angle));
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> a = data[i + k], b = data[i + k + length / 2] * w;
        data[i + k] = a + b;
        data[i + k + length / 2] = a - b;
        w *= step;
      }
    }
  }
}

// The table is built on the first call and shared by later ones. It divides by the window length,
// not by one less, so it is 0 at the start, reaches 1 in the middle and does not return to 0 at
// its last entry.
const std::vector<double>& HannWindow() {
  static std::vector<double> window;
  if (window.empty()) {
    window.resize(SPECTRUM_WINDOW_FRAMES);
    for (int32_t i = 0; i < SPECTRUM_WINDOW_FRAMES; ++i) {
      window[static_cast<size_t>(i)] = 0.5 - 0.5 * cos(2.0 * PI * i / SPECTRUM_WINDOW_FRAMES);
    }
  }
  return window;
}

// Magnitudes of the left then the right side's spectrum of one window
// starting at `start` (frames past the end count as silence).
void WindowSpectrum(const StereoSound& sound, int64_t start, double gain, std::vector<double>* out) {
  const std::vector<double>& hann = HannWindow();
  // The input is real, so the upper half of the spectrum mirrors the lower and these bins hold all
  // of it. The left side fills the first `bins` entries and the right side the rest, a layout
  // PeakHz relies on.
  const int32_t bins = SPECTRUM_WINDOW_FRAMES / 2 + 1;
  out->assign(static_cast<size_t>(2 * bins), 0.0);
  std::vector<std::complex<double>> data(SPECTRUM_WINDOW_FRAMES);
  for (int side = 0; side < 2; ++side) {
    for (int32_t i = 0; i < SPECTRUM_WINDOW_FRAMES; ++i) {
      const int64_t frame = start + i;
      const double value = frame < sound.Frames() ? sound.samples[static_cast<size_t>(2 * frame + side)] : 0.0;
      // Every element is written again for each side, since Fft leaves the spectrum of the side
      // before in `data`.
      data[static_cast<size_t>(i)] = std::complex<double>(value * gain * hann[static_cast<size_t>(i)], 0.0);
    }
    Fft(data);
    for (int32_t k = 0; k < bins; ++k) (*out)[static_cast<size_t>(side * bins + k)] = std::abs(data[static_cast<size_t>(k)]);
  }
}

// RMS over both sides. It divides by the frames asked for, so those past the end count as silence:
// 100 frames at a constant 0.5 in a window of 400 give 0.25, not 0.5. `start` must not be
// negative, as it becomes an index.
double WindowLevel(const StereoSound& sound, int64_t start, int64_t frames, double gain) {
  double sum = 0.0;
  int64_t end = start + frames;
  if (end > sound.Frames()) end = sound.Frames();
  for (int64_t f = start; f < end; ++f) {
    const double l = sound.samples[static_cast<size_t>(2 * f)], r = sound.samples[static_cast<size_t>(2 * f + 1)];
    sum += l * l + r * r;
  }
  return frames > 0 ? gain * sqrt(sum / (2.0 * static_cast<double>(frames))) : 0.0;
}

}  // namespace

bool ReadSoundFile(const std::string& path, StereoSound* sound, std::string* error) {
  std::vector<uint32_t> frames;
  if (!ReadPcmFrames(path, &frames, error)) return false;
  *sound = SoundFromPackedFrames(frames);
  return true;
}

StereoSound SoundFromPcm(const std::vector<int16_t>& pcm) {
  StereoSound sound;
  // Clearing the lowest bit drops a left sample that has no right one: 7 samples become 6.
  sound.samples.resize(pcm.size() & ~static_cast<size_t>(1));
  for (size_t i = 0; i < sound.samples.size(); ++i) sound.samples[i] = static_cast<float>(pcm[i] / 32768.0);
  return sound;
}

StereoSound SoundFromPackedFrames(const std::vector<uint32_t>& frames) {
  StereoSound sound;
  sound.samples.resize(2 * frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    // The cast to int16_t brings the sign back: 0xFFFF becomes -1, not 65535.
    sound.samples[2 * i] = static_cast<float>(static_cast<int16_t>(frames[i] & 0xFFFF) / 32768.0);
    sound.samples[2 * i + 1] = static_cast<float>(static_cast<int16_t>(frames[i] >> 16) / 32768.0);
  }
  return sound;
}

double SoundLevel(const StereoSound& sound, int64_t frames) {
  // A negative count means the whole sound, and a larger one is cut here, so no silence is
  // averaged in.
  if (frames < 0 || frames > sound.Frames()) frames = sound.Frames();
  return WindowLevel(sound, 0, frames, 1.0);
}

// RMS of one side of a window.
double SideLevel(const StereoSound& sound, int64_t start, int64_t frames, int side, double gain) {
  double sum = 0.0;
  int64_t end = start + frames;
  if (end > sound.Frames()) end = sound.Frames();
  for (int64_t f = start; f < end; ++f) sum += sound.samples[static_cast<size_t>(2 * f + side)] * sound.samples[static_cast<size_t>(2 * f + side)];
  return frames > 0 ? gain * sqrt(sum / static_cast<double>(frames)) : 0.0;
}

// The frequency of the strongest bin of left + right.
double PeakHz(const std::vector<double>& spectrum) {
  const size_t bins = spectrum.size() / 2;
  size_t best = 0;
  double best_value = 0.0;
  // Bin 0 is left out, so a constant offset cannot pass for the peak. A silent spectrum leaves
  // `best` at 0 and yields 0 Hz.
  for (size_t k = 1; k < bins; ++k) {
    const double value = spectrum[k] + spectrum[bins + k];
    if (value > best_value) {
      best_value = value;
      best = k;
    }
  }
  return static_cast<double>(best) * 44100.0 / SPECTRUM_WINDOW_FRAMES;
}

// Covers only the frames both sounds have, with `gain` applied to ours. Each window's cosine is
// weighted by the louder of the two levels, so quiet windows count little, and sound that only one
// side has still counts. A cosine ignores scale, so a difference in loudness alone shows only in
// level_error. `windows` may be null; entries are appended, not replaced.
SoundMatch CompareSounds(const StereoSound& reference, const StereoSound& ours, double gain,
                         std::vector<WindowMatch>* windows) {
  SoundMatch match = {};
  match.frames = reference.Frames() < ours.Frames() ? reference.Frames() : ours.Frames();
  match.reference_level = SoundLevel(reference, match.frames);
  match.ours_level = SoundLevel(ours, match.frames) * gain;
  double weighted_cosine = 0.0, weights = 0.0, level_difference = 0.0, reference_levels = 0.0;
  std::vector<double> a, b;
  // A window starts wherever a whole hop still fits, and is shortened at the end. Sounds shorter
  // than one hop get no window and come out as cosine 1, level error 0.
  for (int64_t start = 0; start + SPECTRUM_HOP_FRAMES <= match.frames; start += SPECTRUM_HOP_FRAMES) {
    const int64_t length = start + SPECTRUM_WINDOW_FRAMES <= match.frames ? SPECTRUM_WINDOW_FRAMES : match.frames - start;
    const double level_a = WindowLevel(reference, start, length, 1.0);
    const double level_b = WindowLevel(ours, start, length, gain);
    level_difference += fabs(level_a - level_b);
    reference_levels += level_a;
    const double weight = level_a > level_b ? level_a : level_b;
    WindowMatch window = {start, 1.0, SideLevel(reference, start, length, 0, 1.0), SideLevel(reference, start, length, 1, 1.0),
                          SideLevel(ours, start, length, 0, gain), SideLevel(ours, start, length, 1, gain), 0.0, 0.0};
    // Both sides are silent: the window is listed with cosine 1 but adds no weight.
    if (weight <= 0.0) {
      if (windows != nullptr) windows->push_back(window);
      continue;
    }
    WindowSpectrum(reference, start, 1.0, &a);
    WindowSpectrum(ours, start, gain, &b);
    double dot = 0.0, norm_a = 0.0, norm_b = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
      dot += a[k] * b[k];
      norm_a += a[k] * a[k];
      norm_b += b[k] * b[k];
    }
    const double cosine = norm_a > 0.0 && norm_b > 0.0 ? dot / sqrt(norm_a * norm_b) : 0.0;
    weighted_cosine += weight * cosine;
    weights += weight;
    if (windows != nullptr) {
      window.cosine = cosine;
      window.reference_peak_hz = PeakHz(a);
      window.ours_peak_hz = PeakHz(b);
      windows->push_back(window);
    }
  }
  match.cosine = weights > 0.0 ? weighted_cosine / weights : 1.0;
  // Differences are summed without sign, so too loud and too quiet do not cancel: reference levels
  // 0.2 and 0.4 against 0.1 and 0.5 give 0.2 / 0.6 = 0.33.
  match.level_error = reference_levels > 0.0 ? level_difference / reference_levels : (level_difference > 0.0 ? 1.0 : 0.0);
  return match;
}

StereoSound SoundPiece(const StereoSound& sound, int64_t start, int64_t frames) {
  StereoSound piece;
  if (start < 0) start = 0;
  // `start` is clamped before the length, so the length cut on the next line cannot fall below
  // zero: of 1000 frames, start 900 and length 300 give 100.
  if (start > sound.Frames()) start = sound.Frames();
  if (start + frames > sound.Frames()) frames = sound.Frames() - start;
  piece.samples.assign(sound.samples.begin() + 2 * start, sound.samples.begin() + 2 * (start + frames));
  return piece;
}

// Searches twice: the level contour finds the rough place cheaply, then the samples settle the
// exact frame. Returns -1 when the recording ends too soon, when `frames` is under four windows,
// or when `max_offset` is negative and no shift can be tried.
int64_t AlignRecording(const StereoSound& reference, const StereoSound& recording, int64_t recording_start,
                       int64_t frames, int64_t max_offset) {
  if (recording_start + frames > recording.Frames() || frames < 4 * SPECTRUM_WINDOW_FRAMES) return -1;
  // Coarse: the level contour in 256-frame steps, by normalised correlation.
  constexpr int64_t STEP = 256;
  auto contour = [](const StereoSound& sound, int64_t start, int64_t count) {
    std::vector<double> levels(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) levels[static_cast<size_t>(i)] = WindowLevel(sound, start + i * STEP, STEP, 1.0);
    return levels;
  };
  const int64_t count = frames / STEP;
  const std::vector<double> heard = contour(recording, recording_start, count);
  const std::vector<double> meant = contour(reference, 0, (max_offset + frames) / STEP + 1);
  int64_t best_step = -1;
  // Lower than the -1 that silence scores, so even a silent stretch gets a place. On a tie the
  // earliest shift stays.
  double best = -2.0;
  for (int64_t shift = 0; shift * STEP <= max_offset && shift + count <= static_cast<int64_t>(meant.size()); ++shift) {
    double dot = 0.0, na = 0.0, nb = 0.0;
    for (int64_t i = 0; i < count; ++i) {
      const double x = heard[static_cast<size_t>(i)], y = meant[static_cast<size_t>(shift + i)];
      dot += x * y;
      na += x * x;
      nb += y * y;
    }
    // Dividing by both norms keeps a passage from winning merely because it is loud.
    const double score = na > 0.0 && nb > 0.0 ? dot / sqrt(na * nb) : -1.0;
    if (score > best) {
      best = score;
      best_step = shift;
    }
  }
  if (best_step < 0) return -1;
  // Fine: the samples of the mid channel over 2 × STEP frames around it.
  const int64_t probe = frames < 65536 ? frames : 65536;
  int64_t best_offset = best_step * STEP;
  double best_fine = -1e300;
  // Tries every frame within one step either side: best_step 10 covers offsets 2304 to 2816.
  for (int64_t offset = best_step * STEP - STEP; offset <= best_step * STEP + STEP; ++offset) {
    // If no offset leaves room for the probe, the coarse result stands.
    if (offset < 0 || offset + probe > reference.Frames()) continue;
    double dot = 0.0;
    // Every second frame is enough for the sum and halves the work.
    for (int64_t i = 0; i < probe; i += 2) {
      const size_t r = static_cast<size_t>(2 * (offset + i)), h = static_cast<size_t>(2 * (recording_start + i));
      dot += (reference.samples[r] + reference.samples[r + 1]) * (recording.samples[h] + recording.samples[h + 1]);
    }
    if (dot > best_fine) {
      best_fine = dot;
      best_offset = offset;
    }
  }
  return best_offset;
}
