// The command line of snowfield-capture, parsed into one record. Main thread,
// before the intro starts; no platform calls.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

constexpr int CAPTURE_MAX_FPS = 240;
constexpr int CAPTURE_MAX_SIDE = 8192;
constexpr double CAPTURE_MAX_SECONDS = 3600.0;
constexpr int CAPTURE_MAX_LOOPS = 100;

struct ScheduledKey {
  double seconds;  // video time of the press
  int virtual_key;  // VK_ code
};

struct CaptureOptions {
  int screen_width = 1920;  // the screen the intro sees; full screen renders at it
  int screen_height = 1080;
  int fps = 60;
  double seconds = 0.0;  // length in seconds, or 0 when loops decide it
  int loops = 1;  // song loops after the music starts, when seconds is 0
  bool fullscreen = true;  // answer to the start-up question
  bool frames_only = false;  // numbered PNG frames and a WAV, even with ffmpeg
  std::string out;
  std::vector<ScheduledKey> keys;  // in the order given
};

// Fills `options` from argv. False with a one-line reason in `error` for a
// bad or missing argument; `help` is set (and true returned) for --help.
bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error,
                         bool* help);

// The usage text printed for --help and after an argument error.
const char* CaptureUsage();

// Virtual-key code for a key name (F1, F2, F3, Space, Return, Escape; any
// case), or 0.
int VirtualKeyFromName(const std::string& name);
