// The progress bar's drawing: "\r" and one line, so the terminal keeps one
// line for it. Main thread; C stdio and the steady clock.
#include "tools/capture/progress_bar.h"

#include <stdio.h>
#include <unistd.h>

namespace {

// Draws the bar from three things: the start time, the time of the last drawing and the counts
// passed in. StartProgress has to come first, since it sets both times and decides whether
// anything is drawn at all. FinishProgress returns the elapsed time even when drawing is off.
constexpr int BAR_WIDTH = 30;

double SecondsSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

void StartProgress(ProgressBar* bar) {
  bar->enabled = isatty(STDERR_FILENO) != 0;
  bar->started = std::chrono::steady_clock::now();
  bar->last_drawn = bar->started;
}

void UpdateProgress(ProgressBar* bar, int64_t done, int64_t total) {
  if (bar == nullptr || !bar->enabled || total <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  // The last frame skips the time limit, so the bar ends full.
  if (done < total && now - bar->last_drawn < std::chrono::milliseconds(100)) return;
  bar->last_drawn = now;
  const double elapsed = SecondsSince(bar->started);
  const double rate = elapsed > 0.0 ? static_cast<double>(done) / elapsed : 0.0;
  // Assumes the average rate so far: 100 of 400 frames in 10 seconds is 10 per second, which
  // leaves 30 seconds. A rate of 0 would divide by zero.
  const int64_t left = rate > 0.0 ? static_cast<int64_t>(static_cast<double>(total - done) / rate + 0.5) : 0;
  char bar_text[BAR_WIDTH + 1];
  // Multiplying first keeps the fraction: 150 × 30 / 400 gives 11 marks, while 150 / 400 would
  // already be 0.
  const int filled = static_cast<int>(done * BAR_WIDTH / total);
  for (int i = 0; i < BAR_WIDTH; ++i) bar_text[i] = i < filled ? '#' : '.';
  bar_text[BAR_WIDTH] = '\0';
  fprintf(stderr, "\r[%s] %lld/%lld frames  %.1f fps  %lld:%02lld left ", bar_text,
          static_cast<long long>(done), static_cast<long long>(total), rate,
          static_cast<long long>(left / 60), static_cast<long long>(left % 60));
  fflush(stderr);
}

double FinishProgress(ProgressBar* bar) {
  if (bar->enabled) fprintf(stderr, "\n");
  return SecondsSince(bar->started);
}
