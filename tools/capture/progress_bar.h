// A one-line progress bar on stderr: frames done, frames per second and the
// time left. Drawn only when stderr is a terminal. Main thread.
#pragma once

#include <stdint.h>

#include <chrono>

struct ProgressBar {
  bool enabled;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point last_drawn;
};

void StartProgress(ProgressBar* bar);
// Redraws at most ten times a second, and always for the last frame.
void UpdateProgress(ProgressBar* bar, int64_t done, int64_t total);
// Ends the bar's line; returns the seconds since the start.
double FinishProgress(ProgressBar* bar);
