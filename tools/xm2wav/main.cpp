// xm2wav: renders an XM file to a 16-bit stereo 44100 Hz WAVE file through
// the intro's own loader, engines and mixing loop (the offline renderer),
// once through the song or for a given time, from its first order or another,
// and prints the song's header. The engine is the one the intro would play the
// song with (its own for the built-in song, the tracker engine for any other)
// unless --engine names one.
// Tool, one thread; reads the file and serves it to the loader from memory
// (xm_bytes), which also says on which tick the intro's engine wraps.
//
// Usage: xm2wav [--engine intro|tracker] SONG.xm OUT.wav [--seconds N] [--order N] [--report] [--solo CHANNEL]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "audio/offline_render.h"
#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/effect_report.h"
#include "replayer/engine_choice.h"
#include "replayer/module.h"
#include "replayer/tick_engine.h"
#include "replayer/tracker/tracker_engine.h"
#include "replayer/xm_diagnosis.h"
#include "tools/xm2wav/wav_file.h"
#include "tools/xm_bytes/song_wrap.h"
#include "tools/xm_bytes/xm_bytes.h"

namespace {

constexpr double MAX_SONG_SECONDS = 3600.0;  // a song that has not wrapped by then is cut

std::vector<uint8_t> song_bytes;

// Where the song first starts to repeat, as the frame its tick begins at.
struct WrapWatch {
  TickHandler engine;  // the handler watched
  int64_t frames;  // frames of the ticks so far
  int64_t wrap_frame;  // -1 not yet
};

WrapWatch wrap_watch = {nullptr, 0, -1};

int32_t solo_channel = -1;  // -1: every channel heard

// Silences every mixed voice but the solo channel's after a tick: channel c
// sounds on voice c and on its partner c + VOICE_BANK_OFFSET (a note's fade-out
// voice). The engine runs unchanged, so song flow and memories stay as they are.
void SilenceOtherChannels(int32_t solo) {
  for (int32_t i = 0; i < MIXED_VOICE_COUNT; ++i) {
    if (i % VOICE_BANK_OFFSET == solo) continue;
    Voice& voice = voices[i];
    voice.volume_left = voice.volume_right = 0;
    voice.current_left = voice.current_right = 0;
    voice.ramp_target_left = voice.ramp_target_right = 0;
    voice.ramp_remaining = 0;
  }
}

Module* WatchedTick(Module* module) {
  const bool intro = wrap_watch.engine == AdvanceTick;
  if (intro && TickWrapsSong(module) && wrap_watch.wrap_frame < 0) wrap_watch.wrap_frame = wrap_watch.frames;
  wrap_watch.engine(module);
  // The tracker engine knows its pass from the rows it has played.
  if (!intro && TrackerPassEnded() && wrap_watch.wrap_frame < 0) wrap_watch.wrap_frame = wrap_watch.frames;
  if (solo_channel >= 0) SilenceOtherChannels(solo_channel);
  wrap_watch.frames += module->samples_per_tick;
  return module;
}

std::string SongName(const std::vector<uint8_t>& bytes) {
  std::string name;
  for (size_t i = 17; i < 37 && i < bytes.size() && bytes[i] != 0; ++i) name.push_back(static_cast<char>(bytes[i]));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

uint32_t HeaderPatternCount(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 72 ? static_cast<uint32_t>(bytes[70] | (bytes[71] << 8)) : 0;
}

void PrintHeader(const char* path, const Module* module) {
  printf("%s: \"%s\"\n", path, SongName(song_bytes).c_str());
  printf("  channels     %d\n", module->channel_count);
  printf("  patterns     %u (%d slots)\n", HeaderPatternCount(song_bytes), module->pattern_slots);
  printf("  instruments  %d\n", module->instrument_count);
  printf("  orders       %d, restart at %d:", module->song_length, module->restart_position);
  for (int32_t i = 0; i < module->song_length; ++i) printf(" %d", module->order_table[i]);
  printf("\n  speed        %d ticks per row\n", module->default_speed);
  printf("  bpm          %d\n", module->default_bpm);
  printf("  frequencies  %s\n", (module->module_flags & LINEAR_FREQUENCIES) != 0 ? "linear" : "amiga");
  printf("  engine       %s\n", PlaysThroughTracker(module) ? "tracker" : "intro");
}

int Fail(const char* path, const std::string& reason) {
  fprintf(stderr, "xm2wav: %s: %s\n", path, reason.c_str());
  return 1;
}

int Usage() {
  fprintf(stderr,
          "usage: xm2wav [--engine intro|tracker] SONG.xm OUT.wav [--seconds N] [--order N] [--report] "
          "[--solo CHANNEL]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* song_path = nullptr;
  const char* wav_path = nullptr;
  double seconds = -1.0;
  bool report = false;
  const char* engine = nullptr;
  long start_order = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--report") == 0) {
      report = true;
    } else if (strcmp(argv[i], "--engine") == 0 && i + 1 < argc) {
      engine = argv[++i];
      if (strcmp(engine, "intro") != 0 && strcmp(engine, "tracker") != 0) return Usage();
    } else if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      char* end = nullptr;
      seconds = strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(seconds > 0.0) || seconds > MAX_SONG_SECONDS) {
        fprintf(stderr, "xm2wav: --seconds wants a time above 0 and at most %.0f\n", MAX_SONG_SECONDS);
        return 1;
      }
    } else if (strcmp(argv[i], "--solo") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long channel = strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || channel < 0 || channel >= MAX_CHANNELS) {
        fprintf(stderr, "xm2wav: --solo wants a channel from 0 to %d\n", MAX_CHANNELS - 1);
        return 1;
      }
      solo_channel = static_cast<int32_t>(channel);
    } else if (strcmp(argv[i], "--order") == 0 && i + 1 < argc) {
      char* end = nullptr;
      start_order = strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || start_order < 0 || start_order >= ORDER_TABLE_SIZE) {
        fprintf(stderr, "xm2wav: --order wants an order number from 0 to %d\n", ORDER_TABLE_SIZE - 1);
        return 1;
      }
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      return Usage();
    } else if (song_path == nullptr) {
      song_path = argv[i];
    } else if (wav_path == nullptr) {
      wav_path = argv[i];
    } else {
      return Usage();
    }
  }
  if (song_path == nullptr || wav_path == nullptr) return Usage();

  if (!ReadFileBytes(song_path, &song_bytes)) return Fail(song_path, "cannot open");
  Module* module = LoadModuleFromBytes(song_bytes);
  if (module == nullptr) {
    char reason[96];
    DiagnoseXm(song_bytes.data(), song_bytes.size(), reason, sizeof reason);
    return Fail(song_path, reason);
  }
  if (engine != nullptr && strcmp(engine, "intro") == 0) UseIntroEngine(module);
  if (engine != nullptr && strcmp(engine, "tracker") == 0) UseTrackerEngine(module);
  PrintHeader(song_path, module);
  if (report) {
    // The lines name what the intro's engine ignores, whichever engine renders.
    const int32_t count = ReportUnperformedCommands(module, stdout);
    printf("%d command%s not performed\n", count, count == 1 ? "" : "s");
    if (PlaysThroughTracker(module)) {
      UnperformedSummary summary;
      SummariseUnperformedCommands(module, &summary);
      printf("tracker engine: %d command%s with no action in the tracker\n", summary.total,
             summary.total == 1 ? "" : "s");
    }
  }

  if (start_order >= module->song_length) {
    const int32_t last = module->song_length - 1;
    FreeModule(module);
    return Fail(song_path, "has no order " + std::to_string(start_order) + " (its orders are 0 to " +
                               std::to_string(last) + ")");
  }

  wrap_watch.engine = module->tick_handler;
  module->tick_handler = WatchedTick;
  OfflineRender render;
  WavWriter wav = {};
  if (!BeginOfflineRenderAt(&render, module, static_cast<int32_t>(start_order))) {
    FreeModule(module);
    return Fail(song_path, "cannot render (out of memory)");
  }
  if (!BeginWav(&wav, wav_path, output_rate)) {
    EndOfflineRender(&render);
    FreeModule(module);
    AbandonWav(&wav);
    return Fail(wav_path, "cannot write");
  }

  const int64_t limit_frames =
      static_cast<int64_t>((seconds > 0.0 ? seconds : MAX_SONG_SECONDS) * output_rate + 0.5);
  std::vector<int16_t> block(static_cast<size_t>(render.block_frames) * 2);
  int64_t frames_done = 0;
  while (frames_done < limit_frames) {
    RenderOfflineBlock(&render, block.data());
    int64_t keep = render.block_frames;
    if (seconds <= 0.0 && wrap_watch.wrap_frame >= 0) keep = wrap_watch.wrap_frame - frames_done;
    if (keep > limit_frames - frames_done) keep = limit_frames - frames_done;
    if (keep > 0) WriteWavFrames(&wav, block.data(), static_cast<int32_t>(keep));
    if (keep < render.block_frames) {
      frames_done += keep > 0 ? keep : 0;
      break;
    }
    frames_done += keep;
  }
  EndOfflineRender(&render);
  const bool wrapped = wrap_watch.wrap_frame >= 0;
  FreeModule(module);
  if (!FinishWav(&wav)) return Fail(wav_path, "cannot write");
  printf("%s: %lld frames, %.3f s%s\n", wav_path, static_cast<long long>(frames_done),
         static_cast<double>(frames_done) / output_rate,
         seconds > 0.0 ? "" : (wrapped ? ", once through the song" : ", cut at the time limit"));
  return 0;
}
