// Parsing of snowfield-capture's command line: sizes, rates, lengths and key
// presses are checked here so that the capture itself never meets a bad one.
// Main thread; depends on platform.h for the virtual-key codes only.
#include "tools/capture/capture_options.h"

#include <math.h>
#include <stdlib.h>
#include <strings.h>

#include "shell/platform/platform.h"

namespace {

struct KeyName {
  const char* name;
  int virtual_key;
};

// A code of 0 means "not found" to callers, so it cannot be used in this table. The usage text and
// the error in ParseKey list these names by hand and need the same change when a key is added.
constexpr KeyName KEY_NAMES[] = {
    {"F1", VK_F1},         {"F2", VK_F2},         {"F3", VK_F3},
    {"Space", VK_SPACE},   {"Return", VK_RETURN}, {"Escape", VK_ESCAPE},
};

// Whole decimal number in [low, high]; no sign, no trailing text.
bool ParseInt(const std::string& text, int low, int high, int* out) {
  // Nine digits at most always fit a 32-bit long, so strtol cannot overflow. Leading zeros count
  // towards the limit.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  long value = strtol(text.c_str(), nullptr, 10);
  // A rejected number leaves the output untouched, so the caller's default survives.
  if (value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

// Plain decimal seconds such as 10 or 2.5; no exponent, sign, inf or nan.
bool ParseSeconds(const std::string& text, double* out) {
  if (text.empty()) return false;
  int dots = 0;
  for (char c : text) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  // A dot at either end is accepted, so "5." and ".5" both parse; a lone dot has no digit and is
  // refused, as is "1.2.3".
  if (dots > 1 || text == ".") return false;
  *out = strtod(text.c_str(), nullptr);
  // Digits alone can still overflow a double: a number several hundred digits long becomes
  // infinity and is refused here.
  return isfinite(*out);
}

// Splits at the first lowercase x. In "640x480x2" the second part is "480x2", which ParseInt
// refuses. The width may already be stored when the height fails.
bool ParseSize(const std::string& text, int* width, int* height) {
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseInt(text.substr(0, x), 16, CAPTURE_MAX_SIDE, width) &&
         ParseInt(text.substr(x + 1), 16, CAPTURE_MAX_SIDE, height);
}

bool ParseKey(const std::string& text, ScheduledKey* key, std::string* error) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) {
    *error = "--key wants TIME:NAME, e.g. 10.0:F1, not '" + text + "'";
    return false;
  }
  // Zero is a valid time and presses the key before the first frame. The upper bound is the same
  // as for the video's length.
  if (!ParseSeconds(text.substr(0, colon), &key->seconds) || key->seconds > CAPTURE_MAX_SECONDS) {
    *error = "bad key time in '" + text + "' (seconds from the start, e.g. 10.0)";
    return false;
  }
  key->virtual_key = VirtualKeyFromName(text.substr(colon + 1));
  // An empty name matches nothing in the table, so "10:" also ends here.
  if (key->virtual_key == 0) {
    *error = "unknown key '" + text.substr(colon + 1) + "' (F1, F2, F3, Space, Return, Escape)";
    return false;
  }
  return true;
}

}  // namespace

int VirtualKeyFromName(const std::string& name) {
  for (const KeyName& key : KEY_NAMES) {
    // Letter case is ignored, so "escape" and "ESCAPE" both match.
    if (strcasecmp(key.name, name.c_str()) == 0) return key.virtual_key;
  }
  return 0;
}

// The defaults and limits are written out as text, so a change to CaptureOptions or to the
// CAPTURE_MAX constants has to be repeated here.
const char* CaptureUsage() {
  return "usage: snowfield-capture --out FILE.mp4 [options]\n"
         "  --size WxH         screen size; full screen renders at it (default 1920x1080)\n"
         "  --fps N            frames per second, 1 to 240 (default 60)\n"
         "  --seconds S        length of the video in seconds\n"
         "  --loops N          or: length in song loops after the music starts (default 1)\n"
         "  --fullscreen       answer Yes to \"fullscreen mode?\" (default)\n"
         "  --windowed         answer No: the intro renders its 800x500 window\n"
         "  --key T:NAME       press a key at T seconds (F1, F2, F3, Space, Return, Escape);\n"
         "                     may be given many times\n"
         "  --frames-only      write numbered PNG frames and a WAV into the folder --out\n"
         "                     (also what happens when ffmpeg is not installed)\n";
}

// Reads the arguments once from left to right and stops at the first error, leaving the options
// partly filled. A repeated option takes its last value, while keys add up. Checks that depend on
// several arguments wait until the loop is done.
bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error,
                         bool* help) {
  *options = CaptureOptions{};
  *help = false;
  // Separate flags are needed because loops has a default of 1, so its value cannot show whether
  // the user gave it.
  bool seconds_given = false;
  bool loops_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // Takes the next argument and moves the loop index past it. It does not look at the text, so
    // in "--out --fps" the output is named "--fps".
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = name + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string text;
    // Returns at once, so later arguments are not read and a missing --out does not matter; an
    // error in an earlier argument still wins.
    if (name == "--help" || name == "-h") {
      *help = true;
      return true;
    } else if (name == "--fullscreen") {
      options->fullscreen = true;
    } else if (name == "--windowed") {
      options->fullscreen = false;
    } else if (name == "--frames-only") {
      options->frames_only = true;
    } else if (name == "--size") {
      if (!value(&text)) return false;
      if (!ParseSize(text, &options->screen_width, &options->screen_height)) {
        *error = "bad size '" + text + "' (WIDTHxHEIGHT, each 16 to 8192, e.g. 1920x1080)";
        return false;
      }
    } else if (name == "--fps") {
      if (!value(&text)) return false;
      if (!ParseInt(text, 1, CAPTURE_MAX_FPS, &options->fps)) {
        *error = "bad frame rate '" + text + "' (a whole number from 1 to 240)";
        return false;
      }
    } else if (name == "--seconds") {
      if (!value(&text)) return false;
      // ParseSeconds accepts 0, but in the options 0 means that loops decide the length, so it is
      // refused here.
      if (!ParseSeconds(text, &options->seconds) || options->seconds <= 0.0 ||
          options->seconds > CAPTURE_MAX_SECONDS) {
        *error = "bad length '" + text + "' (seconds, more than 0 and at most 3600)";
        return false;
      }
      seconds_given = true;
    } else if (name == "--loops") {
      if (!value(&text)) return false;
      if (!ParseInt(text, 1, CAPTURE_MAX_LOOPS, &options->loops)) {
        *error = "bad loop count '" + text + "' (a whole number from 1 to 100)";
        return false;
      }
      loops_given = true;
    } else if (name == "--key") {
      if (!value(&text)) return false;
      ScheduledKey key = {};
      if (!ParseKey(text, &key, error)) return false;
      // Kept in the order given; main converts the times to frames and sorts them.
      options->keys.push_back(key);
    } else if (name == "--out" || name == "-o") {
      if (!value(&options->out)) return false;
      if (options->out.empty()) {
        *error = "--out needs a file name";
        return false;
      }
    } else {
      *error = "unknown argument '" + name + "'";
      return false;
    }
  }
  // Checked after the loop so that the order of the two options makes no difference.
  if (seconds_given && loops_given) {
    *error = "give --seconds or --loops, not both";
    return false;
  }
  if (options->out.empty()) {
    *error = "no output given (--out FILE.mp4, or a folder with --frames-only)";
    return false;
  }
  // Each frame moves the audio on by 44100 / fps frames; below 1 fps that
  // would pass a whole ring of the output between two frames.
  if (seconds_given && llround(options->seconds * options->fps) < 1) {
    *error = "the length is shorter than one frame";
    return false;
  }
  return true;
}
