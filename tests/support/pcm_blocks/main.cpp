// pcm_blocks: what a sound device played against what it was meant to play,
// block by block; the arrival stamps of a live recording; the probe's ramp.
// Test tool, one thread; reads and writes files, the stamper reads stdin.
//
//   pcm_blocks compare RECORDING REFERENCE [--block-frames N] [--ring-frames N]
//              [--stamps FILE] [--heard-at FRAME]... [--rate HZ]
//              [--song-at-frame RECORDED_FRAME]... [--song-at-time UNIX_SECONDS]...
//   pcm_blocks stamp OUT.raw OUT.stamps     (stdin to OUT.raw, with arrival times)
//   pcm_blocks pieces RECORDING OUT_PREFIX [--silence-frames N] [--stamps FILE]
//              (the stretches of sound between silences of N frames or more,
//              441 unless given, each to OUT_PREFIX.I.raw: one per stream
//              that played, when a player closed its stream and opened
//              another; with the recording's stamps, when each was first heard)
//   pcm_blocks ramp FRAMES OUT.raw [--ring-frames N]
//   pcm_blocks offset RECORDING STAMPS POSITIONS   (a recorded ramp against the
//              positions the probe read: how far the position runs ahead)
//
// compare prints one line per finding and ends with a "summary" line of
// key=value pairs; it exits 0 when it could compare, 2 on a usage or file
// error. Whether a finding is a failure is for the caller to say. --heard-at
// says when a song frame was heard; --song-at-frame and --song-at-time (with
// --stamps) say the reverse, what was heard at a moment: "song frame F" when
// the song was playing there in order, else what was there instead.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/pcm_blocks/pcm_blocks.h"
#include "tests/support/pcm_blocks/pcm_files.h"

namespace {

constexpr int EXIT_USAGE = 2;

int Usage() {
  fprintf(stderr,
          "usage: pcm_blocks compare RECORDING REFERENCE [--block-frames N] [--ring-frames N]\n"
          "                  [--stamps FILE] [--heard-at FRAME]... [--rate HZ]\n"
          "                  [--song-at-frame RECORDED_FRAME]... [--song-at-time UNIX_SECONDS]...\n"
          "       pcm_blocks stamp OUT.raw OUT.stamps\n"
          "       pcm_blocks pieces RECORDING OUT_PREFIX [--silence-frames N] [--stamps FILE]\n"
          "       pcm_blocks ramp FRAMES OUT.raw [--ring-frames N]\n"
          "       pcm_blocks offset RECORDING STAMPS POSITIONS\n");
  return EXIT_USAGE;
}

bool ParseCount(const char* text, int64_t* value) {
  char* end = nullptr;
  errno = 0;
  long long parsed = strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < 0) return false;
  *value = parsed;
  return true;
}

// Wall-clock seconds with a fraction, as `date +%s.%N` prints them.
bool ParseUnixMicroseconds(const char* text, int64_t* us) {
  char* end = nullptr;
  errno = 0;
  double seconds = strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !(seconds >= 0) || seconds > 1e11) return false;
  *us = static_cast<int64_t>(seconds * 1e6 + 0.5);
  return true;
}

double Seconds(int64_t frames, int32_t rate) {
  return static_cast<double>(frames) / rate;
}

const char* KindName(PcmBlockKind kind) {
  switch (kind) {
    case PCM_BLOCK_IN_ORDER: return "in order";
    case PCM_BLOCK_REALIGNED: return "realigned";
    case PCM_BLOCK_STALE: return "stale";
    case PCM_BLOCK_FOREIGN: return "not the reference";
    case PCM_BLOCK_GAP: return "silence put in";
  }
  return "?";
}

// What was heard at recorded frame `frame`, in words: "song frame F" when the
// song was heard there in order.
std::string SongAt(const PcmComparison& c, const PcmBlocksSettings& settings, int64_t frame) {
  int64_t index = BlockAt(c, settings, frame);
  if (index < 0) {
    if (c.recorded_first_sound < 0) return "no sound at all";
    return frame < c.recorded_first_sound ? "before the first sound" : "after the last sound";
  }
  const PcmBlock& block = c.blocks[static_cast<size_t>(index)];
  if (block.kind != PCM_BLOCK_IN_ORDER) return std::string("no song in order: ") + KindName(block.kind);
  return "song frame " + std::to_string(block.reference_frame + frame - block.recorded_frame);
}

int Compare(int argc, char** argv) {
  if (argc < 4) return Usage();
  PcmBlocksSettings settings = DefaultPcmBlocksSettings();
  std::string stamps_path;
  std::vector<int64_t> heard_at;
  std::vector<int64_t> song_at_frames;
  std::vector<int64_t> song_at_us;
  int64_t rate = 44100;
  // Options come in pairs: a name, then its value.
  for (int i = 4; i < argc; i += 2) {
    int64_t value = 0;
    bool has_value = i + 1 < argc && ParseCount(argv[i + 1], &value);
    if (strcmp(argv[i], "--block-frames") == 0 && has_value && value > 0 && value < (1 << 30)) {
      settings.block_frames = static_cast<int32_t>(value);
    } else if (strcmp(argv[i], "--ring-frames") == 0 && has_value && value < (1 << 30)) {
      settings.ring_frames = static_cast<int32_t>(value);
    } else if (strcmp(argv[i], "--heard-at") == 0 && has_value) {
      heard_at.push_back(value);
    } else if (strcmp(argv[i], "--rate") == 0 && has_value && value > 0 && value < 1000000) {
      rate = value;
    } else if (strcmp(argv[i], "--song-at-frame") == 0 && has_value) {
      song_at_frames.push_back(value);
    } else if (strcmp(argv[i], "--song-at-time") == 0 && i + 1 < argc && ParseUnixMicroseconds(argv[i + 1], &value)) {
      song_at_us.push_back(value);
    } else if (strcmp(argv[i], "--stamps") == 0 && i + 1 < argc) {
      stamps_path = argv[i + 1];
    } else {
      return Usage();
    }
  }
  std::vector<uint32_t> recorded;
  std::vector<uint32_t> reference;
  std::vector<PcmStamp> stamps;
  std::string error;
  if (!ReadPcmFrames(argv[2], &recorded, &error) || !ReadPcmFrames(argv[3], &reference, &error) ||
      (!stamps_path.empty() && !ReadPcmStamps(stamps_path, &stamps, &error))) {
    fprintf(stderr, "pcm_blocks: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  if (!song_at_us.empty() && stamps.empty()) {
    fprintf(stderr, "pcm_blocks: --song-at-time needs --stamps\n");
    return EXIT_USAGE;
  }
  PcmComparison c;
  ComparePcmBlocks(recorded.data(), static_cast<int64_t>(recorded.size()), reference.data(),
                   static_cast<int64_t>(reference.size()), settings, &c);
  int32_t hz = static_cast<int32_t>(rate);
  printf("recording: %zu frames (%.3f s)", recorded.size(), Seconds(static_cast<int64_t>(recorded.size()), hz));
  if (c.recorded_first_sound < 0) {
    printf(", all silence\n");
  } else {
    printf(", sound from frame %lld to %lld (%.3f s to %.3f s)\n",
           static_cast<long long>(c.recorded_first_sound), static_cast<long long>(c.recorded_end_sound),
           Seconds(c.recorded_first_sound, hz), Seconds(c.recorded_end_sound, hz));
  }
  printf("reference: %zu frames, sound from frame %lld\n", reference.size(),
         static_cast<long long>(c.reference_first_sound));
  int64_t compared = static_cast<int64_t>(c.blocks.size());
  printf("blocks of %d frames: %lld compared, %lld in order (%.1f %%), %lld realigned, %lld stale, "
         "%lld not the reference, %lld with silence put in\n",
         settings.block_frames, static_cast<long long>(compared), static_cast<long long>(c.in_order_blocks),
         compared > 0 ? 100.0 * static_cast<double>(c.in_order_blocks) / static_cast<double>(compared) : 0.0,
         static_cast<long long>(c.realigned_blocks), static_cast<long long>(c.stale_blocks),
         static_cast<long long>(c.foreign_blocks), static_cast<long long>(c.gap_blocks));
  printf("longest run in order: %lld blocks (%.2f s) from block %lld\n",
         static_cast<long long>(c.longest_run_blocks),
         Seconds(c.longest_run_blocks * settings.block_frames, hz),
         static_cast<long long>(c.longest_run_first_block));
  for (const PcmRealignment& jump : c.realignments) {
    int64_t delta = jump.found_frame - jump.expected_frame;
    printf("realigned at recorded frame %lld (%.3f s after the first sound, block %lld): %lld frames %s "
           "(reference %lld -> %lld)\n",
           static_cast<long long>(jump.recorded_frame), Seconds(jump.recorded_frame - c.recorded_first_sound, hz),
           static_cast<long long>((jump.recorded_frame - c.recorded_first_sound) / settings.block_frames),
           static_cast<long long>(delta > 0 ? delta : -delta), delta > 0 ? "lost" : "repeated",
           static_cast<long long>(jump.expected_frame), static_cast<long long>(jump.found_frame));
  }
  for (const PcmGap& gap : c.gaps) {
    printf("silence put in at recorded frame %lld (%.3f s after the first sound): %lld frames, then the "
           "reference goes on where it stopped\n",
           static_cast<long long>(gap.recorded_frame), Seconds(gap.recorded_frame - c.recorded_first_sound, hz),
           static_cast<long long>(gap.frames));
  }
  for (size_t i = 0; i < c.blocks.size(); ++i) {
    const PcmBlock& block = c.blocks[i];
    if (block.kind != PCM_BLOCK_STALE && block.kind != PCM_BLOCK_FOREIGN) continue;
    printf("%s block %zu at recorded frame %lld", KindName(block.kind), i,
           static_cast<long long>(block.recorded_frame));
    if (block.kind == PCM_BLOCK_STALE) printf(": the reference's content %d frames earlier", settings.ring_frames);
    printf("\n");
  }
  for (int64_t frame : heard_at) {
    int64_t at = RecordedFrameOf(c, settings, frame);
    if (at < 0) {
      printf("heard reference frame %lld: never\n", static_cast<long long>(frame));
      continue;
    }
    printf("heard reference frame %lld at recorded frame %lld", static_cast<long long>(frame),
           static_cast<long long>(at));
    int64_t us = stamps.empty() ? -1 : HeardUnixMicroseconds(stamps, at, hz);
    if (us >= 0) printf(" at unix time %lld.%06lld", static_cast<long long>(us / 1000000), static_cast<long long>(us % 1000000));
    printf("\n");
  }
  for (int64_t frame : song_at_frames) {
    printf("song at recorded frame %lld: %s\n", static_cast<long long>(frame), SongAt(c, settings, frame).c_str());
  }
  for (int64_t us : song_at_us) {
    int64_t frame = RecordedFrameAtUnixMicroseconds(stamps, us, hz);
    printf("song at unix time %lld.%06lld: ", static_cast<long long>(us / 1000000), static_cast<long long>(us % 1000000));
    if (frame < 0) {
      printf("after the recording ended\n");
    } else {
      printf("recorded frame %lld, %s\n", static_cast<long long>(frame), SongAt(c, settings, frame).c_str());
    }
  }
  if (!stamps.empty() && c.recorded_first_sound >= 0) {
    int64_t first = HeardUnixMicroseconds(stamps, c.recorded_first_sound, hz);
    int64_t end = HeardUnixMicroseconds(stamps, c.recorded_end_sound - 1, hz);
    printf("sound heard from unix time %lld.%06lld to %lld.%06lld\n", static_cast<long long>(first / 1000000),
           static_cast<long long>(first % 1000000), static_cast<long long>(end / 1000000),
           static_cast<long long>(end % 1000000));
  }
  printf("summary blocks=%lld in_order=%lld realigned=%lld stale=%lld foreign=%lld realignments=%zu "
         "lost_frames=%lld repeated_frames=%lld longest_run=%lld first_sound=%lld end_sound=%lld gaps=%zu "
         "gap_blocks=%lld gap_frames=%lld longest_gap_frames=%lld\n",
         static_cast<long long>(compared), static_cast<long long>(c.in_order_blocks),
         static_cast<long long>(c.realigned_blocks), static_cast<long long>(c.stale_blocks),
         static_cast<long long>(c.foreign_blocks), c.realignments.size(), static_cast<long long>(c.lost_frames),
         static_cast<long long>(c.repeated_frames), static_cast<long long>(c.longest_run_blocks),
         static_cast<long long>(c.recorded_first_sound), static_cast<long long>(c.recorded_end_sound), c.gaps.size(),
         static_cast<long long>(c.gap_blocks), static_cast<long long>(c.gap_frames),
         static_cast<long long>(c.longest_gap_frames));
  return 0;
}

int64_t UnixMicroseconds() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Copies stdin to OUT.raw and notes, for every piece as it arrives, the wall
// time and the frames received so far. Pieces are small when the recorder
// asks for a short latency, which is what makes the times sharp.
int Stamp(int argc, char** argv) {
  if (argc != 4) return Usage();
  FILE* out = fopen(argv[2], "wb");
  FILE* stamps = fopen(argv[3], "w");
  if (out == nullptr || stamps == nullptr) {
    fprintf(stderr, "pcm_blocks: cannot write %s or %s\n", argv[2], argv[3]);
    return EXIT_USAGE;
  }
  static char buffer[1 << 16];
  int64_t bytes = 0;
  for (;;) {
    ssize_t n = read(0, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    int64_t us = UnixMicroseconds();
    fwrite(buffer, 1, static_cast<size_t>(n), out);
    bytes += n;
    fprintf(stamps, "%lld %lld\n", static_cast<long long>(us), static_cast<long long>(bytes / 4));
  }
  bool ok = fclose(out) == 0;
  ok = fclose(stamps) == 0 && ok;
  return ok ? 0 : EXIT_USAGE;
}

int Ramp(int argc, char** argv) {
  int64_t frames = 0;
  int64_t ring = 0;
  if (argc != 4 && argc != 6) return Usage();
  if (!ParseCount(argv[2], &frames)) return Usage();
  if (argc == 6 && (strcmp(argv[4], "--ring-frames") != 0 || !ParseCount(argv[5], &ring) || ring == 0)) {
    return Usage();
  }
  FILE* out = fopen(argv[3], "wb");
  if (out == nullptr) {
    fprintf(stderr, "pcm_blocks: cannot write %s\n", argv[3]);
    return EXIT_USAGE;
  }
  // With a ring, the ramp of one ring played over and over: what a looping
  // buffer that is never refilled sounds like.
  for (int64_t n = 0; n < frames; ++n) {
    uint32_t frame = RampFrame(ring > 0 ? n % ring : n);
    uint8_t bytes[4] = {static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8),
                        static_cast<uint8_t>(frame >> 16), static_cast<uint8_t>(frame >> 24)};
    fwrite(bytes, 1, 4, out);
  }
  return fclose(out) == 0 ? 0 : EXIT_USAGE;
}


// The probe's positions (lines "unix_us position_bytes refilled") against a
// recording of its ramp in refill mode, where each heard frame says which
// stream frame it is: at each poll, the position less the frame being heard
// at that moment. Printed per second of play, then over the whole run.
int Offset(int argc, char** argv) {
  if (argc != 5) return Usage();
  std::vector<uint32_t> recorded;
  std::vector<PcmStamp> stamps;
  std::string error;
  if (!ReadPcmFrames(argv[2], &recorded, &error) || !ReadPcmStamps(argv[3], &stamps, &error)) {
    fprintf(stderr, "pcm_blocks: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  FILE* log = fopen(argv[4], "r");
  if (log == nullptr) {
    fprintf(stderr, "pcm_blocks: cannot read %s\n", argv[4]);
    return EXIT_USAGE;
  }
  constexpr int32_t RATE = 44100;
  std::vector<int64_t> offsets;
  std::vector<int64_t> seconds;
  char line[256];
  uint64_t widened = 0;
  uint32_t last = 0;
  int64_t first_us = -1;
  while (fgets(line, sizeof(line), log) != nullptr) {
    long long unix_us = 0;
    unsigned long bytes = 0;
    if (line[0] == '#' || sscanf(line, "%lld %lu", &unix_us, &bytes) != 2) continue;
    widened += static_cast<uint32_t>(static_cast<uint32_t>(bytes) - last);
    last = static_cast<uint32_t>(bytes);
    // The recorded frame heard at that moment: the first whose heard time is
    // not before it.
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(recorded.size());
    while (lo < hi) {
      int64_t mid = (lo + hi) / 2;
      int64_t t = HeardUnixMicroseconds(stamps, mid, RATE);
      if (t >= 0 && t < unix_us) lo = mid + 1; else hi = mid;
    }
    if (lo <= 0 || lo >= static_cast<int64_t>(recorded.size()) || recorded[static_cast<size_t>(lo)] == 0) continue;
    if (first_us < 0) first_us = unix_us;
    offsets.push_back(static_cast<int64_t>(widened / 4) - static_cast<int64_t>(recorded[static_cast<size_t>(lo)]));
    seconds.push_back((unix_us - first_us) / 1000000);
  }
  fclose(log);
  if (offsets.empty()) {
    printf("offset: no poll fell within the recorded sound\n");
    return 0;
  }
  size_t begin = 0;
  while (begin < offsets.size()) {
    size_t end = begin;
    int64_t lo = offsets[begin];
    int64_t hi = offsets[begin];
    while (end < offsets.size() && seconds[end] == seconds[begin]) {
      lo = std::min(lo, offsets[end]);
      hi = std::max(hi, offsets[end]);
      ++end;
    }
    printf("offset in second %lld of the sound: position ahead of the ear by %.1f to %.1f ms\n",
           static_cast<long long>(seconds[begin]), lo * 1000.0 / RATE, hi * 1000.0 / RATE);
    begin = end;
  }
  std::vector<int64_t> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  printf("summary offset_ms_min=%.1f offset_ms_median=%.1f offset_ms_max=%.1f polls=%zu\n",
         sorted.front() * 1000.0 / RATE, sorted[sorted.size() / 2] * 1000.0 / RATE, sorted.back() * 1000.0 / RATE,
         sorted.size());
  return 0;
}

}  // namespace

// Prints "piece I frame F frames N" for each piece written, and "heard at
// unix time T" with the stamps.
int Pieces(int argc, char** argv) {
  int64_t silence_frames = 441;
  std::string stamps_path;
  if (argc < 4 || argc % 2 != 0) return Usage();
  for (int i = 4; i < argc; i += 2) {
    if (strcmp(argv[i], "--silence-frames") == 0 && ParseCount(argv[i + 1], &silence_frames) &&
        silence_frames > 0) {
      continue;
    }
    if (strcmp(argv[i], "--stamps") != 0) return Usage();
    stamps_path = argv[i + 1];
  }
  std::vector<uint32_t> frames;
  std::vector<PcmStamp> stamps;
  std::string error;
  if (!ReadPcmFrames(argv[2], &frames, &error) ||
      (!stamps_path.empty() && !ReadPcmStamps(stamps_path, &stamps, &error))) {
    fprintf(stderr, "pcm_blocks: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  const int64_t count = static_cast<int64_t>(frames.size());
  int pieces = 0;
  int64_t at = 0;
  while (at < count) {
    while (at < count && frames[static_cast<size_t>(at)] == 0) ++at;
    if (at == count) break;
    // The piece ends where silence_frames silent frames in a row begin.
    int64_t end = at, silent_run = 0;
    while (end < count && silent_run < silence_frames) {
      silent_run = frames[static_cast<size_t>(end)] == 0 ? silent_run + 1 : 0;
      ++end;
    }
    end -= silent_run;
    const std::string path = std::string(argv[3]) + "." + std::to_string(pieces) + ".raw";
    FILE* out = fopen(path.c_str(), "wb");
    const size_t n = static_cast<size_t>(end - at);
    if (out == nullptr || fwrite(frames.data() + at, sizeof(uint32_t), n, out) != n || fclose(out) != 0) {
      fprintf(stderr, "pcm_blocks: %s: cannot write\n", path.c_str());
      return EXIT_USAGE;
    }
    printf("piece %d frame %lld frames %lld", pieces, static_cast<long long>(at), static_cast<long long>(n));
    const int64_t heard_us = stamps.empty() ? -1 : HeardUnixMicroseconds(stamps, at, 44100);
    if (heard_us >= 0) {
      printf(" heard at unix time %lld.%06lld", static_cast<long long>(heard_us / 1000000),
             static_cast<long long>(heard_us % 1000000));
    }
    printf("\n");
    ++pieces;
    at = end;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (strcmp(argv[1], "compare") == 0) return Compare(argc, argv);
  if (strcmp(argv[1], "stamp") == 0) return Stamp(argc, argv);
  if (strcmp(argv[1], "ramp") == 0) return Ramp(argc, argv);
  if (strcmp(argv[1], "offset") == 0) return Offset(argc, argv);
  if (strcmp(argv[1], "pieces") == 0) return Pieces(argc, argv);
  return Usage();
}
