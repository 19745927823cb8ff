// tracker_diff: the differential test of our renderer (xm2wav) against the
// reference player (libopenmpt). It renders crafted songs (tracker_cases) and
// real songs through both, each channel soloed in both, and compares them by
// spectra and level (spectral_compare); it also compares a recording of a
// sink with the reference for the sound tests. Prints a table; exit 1 when a
// case fails. Test tool, one thread; runs xm2wav as a child process.
//
// Usage:
//   tracker_diff --xm2wav PATH [--engine NAME]... [--cases] [--case TEXT]
//                [--song FILE]... [--seconds N] [--work DIR] [--trace]
//     NAME "default" runs xm2wav without --engine; two engines print a
//     before/after table and the exit status is the last one's. --trace
//     prints every window of each channel that fails.
#include <math.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/reference_sound/reference_render.h"
#include "tests/support/reference_sound/spectral_compare.h"
#include "tests/tracker_diff/tracker_cases.h"
#include "tools/xm_bytes/xm_bytes.h"
#include "tools/xm_writer/xm_writer.h"

// Measures how closely xm2wav's output matches the reference player's, song by song and engine by
// engine. main reads the options and provides a work directory; RunTable gathers the songs in
// memory and on disk, then calls CompareSong for each pair of song and engine. CompareSong renders
// the reference in this process and ours through RunXm2wav, a child that leaves a WAV in the work
// directory. The mixes come first, because the length check, the compared span and the gain for
// the solos derive from them. A Result carries the verdict back to the table, and the last
// engine's passes decide the exit status.
extern char** environ;

namespace {

constexpr double MIN_COSINE = SOUND_MIN_COSINE;
constexpr double MAX_LEVEL_ERROR = SOUND_MAX_LEVEL_ERROR;
constexpr double AUDIBLE_SHARE = 0.05;  // a channel quieter than this share of the loudest is not judged alone

struct Options {
  std::string xm2wav;
  std::vector<std::string> engines;
  bool cases = false;
  std::string case_filter;
  std::vector<std::string> songs;
  double seconds = 0.0;  // real songs: compare the first N seconds; 0 = the whole pass
  std::string work;
  bool trace = false;  // every window of every judged channel that fails
};

// The defaults matter: pass starts false, so an early return with an error counts as not passed,
// while cosine and level_error start at a perfect match and are only worsened by fmin and fmax.
struct Result {
  std::string error;  // not empty: the case could not be run
  double cosine = 1.0;  // the worst judged channel's
  double level_error = 0.0;  // the worst judged channel's
  int worst_channel = -1;
  double mix_cosine = 0.0;
  double length_rows = 0.0;  // ours − reference, in rows at the song's end
  double reference_seconds = 0.0;
  bool pass = false;
};

// A negative solo asks for the mix and seconds of 0 for the whole pass, by leaving the option out.
// The call blocks until the child ends; on failure *error holds one line fit for the table.
bool RunXm2wav(const Options& options, const std::string& engine, const std::string& song, const std::string& out,
               int solo, double seconds, std::string* error) {
  std::vector<std::string> args = {options.xm2wav};
  if (engine != "default") {
    args.push_back("--engine");
    args.push_back(engine);
  }
  args.push_back(song);
  args.push_back(out);
  if (solo >= 0) {
    args.push_back("--solo");
    args.push_back(std::to_string(solo));
  }
  if (seconds > 0.0) {
    char text[32];
    snprintf(text, sizeof text, "%.3f", seconds);
    args.push_back("--seconds");
    args.push_back(text);
  }
  // The pointers are taken only once args is complete: a later push_back could reallocate the
  // vector and leave them dangling. posix_spawn needs the closing null pointer.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = out + ".log";
  // Both output streams go to one log beside the WAV. The open for stdout empties it first, so a
  // message found there is from this run and not from an earlier one with the same stem.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so a bare program name is looked up in the current
  // directory. It returns the error number itself, hence the test against 0.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    *error = "cannot run " + options.xm2wav;
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status, so WIFEXITED is tested first and such an end
  // counts as a failure too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The last line of the log becomes the reason. Trailing newlines go first, or the text after
    // the last one would be empty: "reading\nbad header\n" gives "bad header".
    std::vector<uint8_t> text;
    ReadFileBytes(log.c_str(), &text);
    std::string line(text.begin(), text.end());
    while (!line.empty() && line.back() == '\n') line.pop_back();
    *error = "xm2wav failed: " + line.substr(line.rfind('\n') == std::string::npos ? 0 : line.rfind('\n') + 1);
    return false;
  }
  return true;
}

// One song through one engine: the mix and every channel soloed.
Result CompareSong(const Options& options, const std::string& engine, const std::string& path,
                   const std::vector<uint8_t>& bytes, double seconds, const std::string& stem) {
  Result result;
  // The whole pass through both, for its length; compared over `seconds`.
  ReferenceRender reference;
  if (!RenderReference(bytes, -1, 0.0, &reference, &result.error)) return result;
  result.reference_seconds = static_cast<double>(reference.pass_frames) / REFERENCE_RATE;
  const std::string mix_path = stem + "_mix.wav";
  StereoSound ours_pass;
  if (!RunXm2wav(options, engine, path, mix_path, -1, 0.0, &result.error)) return result;
  if (!ReadSoundFile(mix_path, &ours_pass, &result.error)) return result;
  const int64_t reference_frames = reference.pass_frames;
  // The limit is rounded to the nearest frame and clamped to the reference's pass, so asking for
  // 30 s of a 20 s song compares 20 s.
  const int64_t compared_frames =
      seconds > 0.0 ? std::min(reference_frames, static_cast<int64_t>(seconds * REFERENCE_RATE + 0.5)) : reference_frames;
  const StereoSound reference_mix = SoundPiece(SoundFromPcm(reference.pcm), 0, compared_frames);
  // The difference is measured over the whole pass even when a shorter span is compared. With a
  // last row of 0.125 s, a render 0.25 s longer than the reference gives +2.0 rows, which fails. A
  // row length of 0 gives 0.0, so the length then has no say.
  const double row_frames = reference.last_row_seconds * REFERENCE_RATE;
  result.length_rows = row_frames > 0.0 ? static_cast<double>(ours_pass.Frames() - reference_frames) / row_frames : 0.0;
  const StereoSound ours_mix = SoundPiece(ours_pass, 0, reference_mix.Frames());
  const double ours_level = SoundLevel(ours_mix, -1);
  // One gain matches our overall level to the reference's: levels of 0.2 there and 0.1 here give
  // 2.0. The solos reuse it instead of getting their own, so a channel that is wrong relative to
  // the others still shows a level error. A silent mix of ours keeps 1.0 and avoids dividing by
  // zero.
  const double gain = ours_level > 0.0 ? SoundLevel(reference_mix, ours_mix.Frames()) / ours_level : 1.0;
  result.mix_cosine = CompareSounds(reference_mix, ours_mix, gain).cosine;

  std::vector<SoundMatch> matches;
  double loudest = 0.0;
  for (int32_t channel = 0; channel < reference.channels; ++channel) {
    ReferenceRender solo;
    if (!RenderReference(bytes, channel, seconds, &solo, &result.error)) return result;
    const std::string solo_path = stem + "_solo" + std::to_string(channel) + ".wav";
    StereoSound ours_solo;
    // The length comes from the clamped mix and not from `seconds`, so that our solo is never
    // asked to run past the reference's pass. 0.0 again means the whole pass.
    const double solo_seconds = seconds > 0.0 ? static_cast<double>(reference_mix.Frames()) / REFERENCE_RATE : 0.0;
    if (!RunXm2wav(options, engine, path, solo_path, channel, solo_seconds, &result.error)) return result;
    if (!ReadSoundFile(solo_path, &ours_solo, &result.error)) return result;
    // Solo files are deleted as soon as they are read, which keeps the work directory small. A
    // failed run returns before this point, so its log stays.
    remove(solo_path.c_str());
    remove((solo_path + ".log").c_str());
    std::vector<WindowMatch> windows;
    matches.push_back(CompareSounds(SoundPiece(SoundFromPcm(solo.pcm), 0, reference_mix.Frames()), ours_solo, gain,
                                    options.trace ? &windows : nullptr));
    const SoundMatch& match = matches.back();
    // The loudest channel is not known until this loop ends, so the trace cannot apply the
    // audibility rule: it may print a channel that the verdict below leaves out.
    if (options.trace && (match.cosine < MIN_COSINE || match.level_error > MAX_LEVEL_ERROR)) {
      printf("\n  channel %d: cosine %.3f, level error %.3f; window: start s, cosine, reference L R level and peak Hz | ours\n",
             channel, match.cosine, match.level_error);
      for (const WindowMatch& w : windows) {
        if (w.reference_left + w.reference_right + w.ours_left + w.ours_right == 0.0) continue;  // both silent
        printf("    %7.3f %6.3f  %.4f %.4f %6.0f | %.4f %.4f %6.0f%s\n", static_cast<double>(w.start) / REFERENCE_RATE,
               w.cosine, w.reference_left, w.reference_right, w.reference_peak_hz, w.ours_left, w.ours_right,
               w.ours_peak_hz, w.cosine < MIN_COSINE ? "  <" : "");
      }
    }
    // The louder of the two renders counts, so a channel that only one side plays still raises the
    // scale.
    loudest = fmax(loudest, fmax(matches.back().reference_level, matches.back().ours_level));
  }
  // Judging needs a second loop, because the audibility threshold depends on the loudest of all
  // channels.
  for (size_t channel = 0; channel < matches.size(); ++channel) {
    const SoundMatch& match = matches[channel];
    // With a loudest level of 0.4 the threshold is 0.02: a channel at 0.01 is skipped and one at
    // 0.03 is judged. Taking the larger side keeps a channel that is loud in the reference but
    // silent in ours.
    if (fmax(match.reference_level, match.ours_level) < AUDIBLE_SHARE * loudest) continue;
    // Must be worked out before the two lines that update the result, since it compares with the
    // worst so far. A lower cosine takes over the number; a larger level error does so only for a
    // channel whose cosine passes. The cosine and level error reported may thus come from
    // different channels, while worst_channel names one.
    const bool worse = match.cosine < result.cosine || (match.cosine >= MIN_COSINE && match.level_error > result.level_error);
    if (result.worst_channel < 0 || worse) result.worst_channel = static_cast<int>(channel);
    result.cosine = fmin(result.cosine, match.cosine);
    result.level_error = fmax(result.level_error, match.level_error);
  }
  // Two silent renders would prove nothing, so a reference below this level is turned into an
  // error, and pass stays false.
  if (SoundLevel(reference_mix, -1) < 1e-5) {
    result.error = "the reference is silent: the case shows nothing";
    return result;
  }
  result.pass = result.cosine >= MIN_COSINE && result.level_error <= MAX_LEVEL_ERROR && fabs(result.length_rows) <= 1.0;
  remove(mix_path.c_str());
  remove((mix_path + ".log").c_str());
  return result;
}

// Makes one table cell, such as "pass cos 0.998(2) lvl 0.020 len +0.3" for worst channel 2. An
// error shows only as a word here; RunTable prints its reason under the row.
std::string Cell(const Result& result) {
  char text[128];
  if (!result.error.empty()) return "ERROR";
  // The temporary string behind c_str() lives until the snprintf call is complete, so the pointer
  // holds. The three blanks are as wide as a one-digit channel in brackets.
  snprintf(text, sizeof text, "%s cos %.3f%s lvl %.3f len %+.1f", result.pass ? "pass" : "FAIL", result.cosine,
           result.worst_channel >= 0 ? ("(" + std::to_string(result.worst_channel) + ")").c_str() : "   ",
           result.level_error, result.length_rows);
  return text;
}

struct Song {
  std::string name;
  std::string path;
  std::vector<uint8_t> bytes;
  double seconds;
};

// Returns 0 when the last engine passes every song, 1 when it does not, and 2 when a song cannot
// be prepared. All songs are loaded before the first comparison, so a bad path stops the run
// before the table starts.
int RunTable(const Options& options) {
  std::vector<Song> songs;
  if (options.cases) {
    for (const TrackerCase& tracker_case : TrackerCases()) {
      if (!options.case_filter.empty() && strstr(tracker_case.name, options.case_filter.c_str()) == nullptr) continue;
      XmSong song;
      std::string error;
      if (!BuildCaseSong(tracker_case, &song, &error)) {
        fprintf(stderr, "tracker_diff: case \"%s\": %s\n", tracker_case.name, error.c_str());
        return 2;
      }
      // The number is the position in the list and not in TrackerCases(), so a filtered run still
      // writes case0, case1 and so on. main deletes the files by these names, so both places must
      // change together. The bytes are kept as well, since the reference reads them from memory
      // and xm2wav from the file.
      Song entry = {tracker_case.name, options.work + "/case" + std::to_string(songs.size()) + ".xm", WriteXm(song), 0.0};
      FILE* file = fopen(entry.path.c_str(), "wb");
      if (file == nullptr || fwrite(entry.bytes.data(), 1, entry.bytes.size(), file) != entry.bytes.size()) {
        fprintf(stderr, "tracker_diff: cannot write %s\n", entry.path.c_str());
        if (file != nullptr) fclose(file);
        return 2;
      }
      fclose(file);
      songs.push_back(entry);
    }
  }
  for (const std::string& path : options.songs) {
    Song entry = {path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1), path, {}, options.seconds};
    if (!ReadFileBytes(path.c_str(), &entry.bytes)) {
      fprintf(stderr, "tracker_diff: %s: cannot open (is its package installed? scripts/install-deps.sh test)\n",
              path.c_str());
      return 2;
    }
    songs.push_back(entry);
  }
  printf("tracker_diff: per channel soloed, spectra of %d-frame windows weighted by level: pass when the worst "
         "channel's cosine >= %.2f, its level error <= %.2f after matching the overall level, and one pass within "
         "one row of the reference's (libopenmpt, linear interpolation).\n",
         SPECTRUM_WINDOW_FRAMES, MIN_COSINE, MAX_LEVEL_ERROR);
  printf("%-58s", "case");
  for (const std::string& engine : options.engines) printf(" | %-40s", ("xm2wav --engine " + engine).c_str());
  printf("\n");
  std::vector<int> passed(options.engines.size(), 0);
  const time_t started = time(nullptr);
  for (size_t s = 0; s < songs.size(); ++s) {
    const Song& song = songs[s];
    std::string name = song.name;
    if (song.seconds > 0.0) name += " (first " + std::to_string(static_cast<int>(song.seconds)) + " s)";
    printf("%-58s", name.c_str());
    std::vector<std::string> errors;
    for (size_t e = 0; e < options.engines.size(); ++e) {
      // The song's index and the engine's name keep the renders apart, as in
      // "song3_default_mix.wav".
      const std::string stem = options.work + "/song" + std::to_string(s) + "_" + options.engines[e];
      const Result result = CompareSong(options, options.engines[e], song.path, song.bytes, song.seconds, stem);
      printf(" | %-40s", Cell(result).c_str());
      if (result.pass) ++passed[e];
      // Reasons are held back until the row is finished, so that they do not break up its cells.
      if (!result.error.empty()) errors.push_back(options.engines[e] + ": " + result.error);
    }
    printf("\n");
    for (const std::string& error : errors) printf("    %s\n", error.c_str());
    // Redirected output is buffered in blocks; flushing shows each row as soon as its song is
    // done.
    fflush(stdout);
  }
  printf("%-58s", "passed");
  for (size_t e = 0; e < options.engines.size(); ++e) {
    printf(" | %-40s", (std::to_string(passed[e]) + " of " + std::to_string(songs.size())).c_str());
  }
  printf("\n(cos: the worst channel's, its number in brackets; lvl: the worst level error; len: our pass minus the "
         "reference's, in rows; %lld s)\n",
         static_cast<long long>(time(nullptr) - started));
  // Needs at least one engine, which main ensures by adding "default". A song that ended in an
  // error was not counted as passed, so it also leads to 1.
  return passed.back() == static_cast<int>(songs.size()) ? 0 : 1;
}

int Usage() {
  fprintf(stderr,
          "usage: tracker_diff --xm2wav PATH [--engine NAME]... [--cases] [--case TEXT] [--song FILE]... "
          "[--seconds N] [--work DIR] [--trace]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that wants a value but stands last matches no branch with has_value and so ends in
    // Usage.
    const bool has_value = i + 1 < argc;
    if (arg == "--xm2wav" && has_value) {
      options.xm2wav = argv[++i];
    } else if (arg == "--engine" && has_value) {
      options.engines.push_back(argv[++i]);
    } else if (arg == "--cases") {
      options.cases = true;
    } else if (arg == "--case" && has_value) {
      options.cases = true;
      options.case_filter = argv[++i];
    } else if (arg == "--song" && has_value) {
      options.songs.push_back(argv[++i]);
    } else if (arg == "--seconds" && has_value) {
      // atof gives 0 for text that is not a number, which means the whole pass.
      options.seconds = atof(argv[++i]);
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--work" && has_value) {
      options.work = argv[++i];
    } else {
      return Usage();
    }
  }
  if (options.xm2wav.empty() || (!options.cases && options.songs.empty())) return Usage();
  if (options.engines.empty()) options.engines.push_back("default");
  bool own_work = false;
  if (options.work.empty()) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tracker_diff_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      fprintf(stderr, "tracker_diff: cannot make a work directory\n");
      return 2;
    }
    options.work = pattern;
    own_work = true;
  }
  const int status = RunTable(options);
  if (own_work) {
    // The count is an upper bound on the case files written; removing a name that does not exist
    // merely fails, and the result is ignored. Only a directory made here is cleared, never one
    // given with --work.
    for (size_t s = 0; s < TrackerCases().size() + options.songs.size(); ++s) {
      remove((options.work + "/case" + std::to_string(s) + ".xm").c_str());
    }
    // rmdir removes only an empty directory, so output left behind by a failed comparison keeps it
    // in place.
    rmdir(options.work.c_str());
  }
  return status;
}
