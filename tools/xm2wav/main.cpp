// xm2wav: renders an XM file to a 16-bit stereo 44100 Hz WAVE file through
// the intro's own loader, tick engine and mixing loop (the offline renderer),
// once through the song or for a given time, and prints the song's header.
// Tool, one thread; reads the file itself and serves it to the loader
// through five stream callbacks of its own.
//
// Usage: xm2wav SONG.xm OUT.wav [--seconds N] [--report]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "audio/offline_render.h"
#include "audio/output_settings.h"
#include "replayer/module.h"
#include "replayer/stream_handle.h"
#include "replayer/tick_engine.h"
#include "replayer/xm_loader.h"
#include "tools/xm2wav/effect_report.h"
#include "tools/xm2wav/wav_file.h"
#include "tools/xm2wav/xm_diagnosis.h"

namespace {

constexpr double MAX_SONG_SECONDS = 3600.0;  // a song that has not wrapped by then is cut

struct FileStream {
  const std::vector<uint8_t>* bytes;
  int64_t position;
};

std::vector<uint8_t> song_bytes;
FileStream file_stream = {};

void* OpenSong(const char*) {
  file_stream = FileStream{&song_bytes, 0};
  return &file_stream;
}

void CloseSong(void*) {}

int32_t ReadSong(void* destination, int32_t count, void* handle) {
  FileStream* stream = static_cast<FileStream*>(handle);
  int64_t n = static_cast<int64_t>(stream->bytes->size()) - stream->position;
  if (count < n) n = count;
  if (n <= 0) return 0;
  memcpy(destination, stream->bytes->data() + stream->position, static_cast<size_t>(n));
  stream->position += n;
  return static_cast<int32_t>(n);
}

void SeekSong(void* handle, int32_t offset, uint8_t origin) {
  FileStream* stream = static_cast<FileStream*>(handle);
  const int64_t size = static_cast<int64_t>(stream->bytes->size());
  int64_t position = stream->position;
  if (origin == SEEK_FROM_START) position = offset;
  if (origin == SEEK_FROM_CURRENT) position += offset;
  if (origin == SEEK_FROM_END) position = size + offset;
  stream->position = position < 0 ? 0 : (position > size ? size : position);
}

int32_t TellSong(void* handle) { return static_cast<int32_t>(static_cast<FileStream*>(handle)->position); }

// The song wraps on the row tick that takes an order position at or before
// the current one: orders otherwise only move forward by one.
struct WrapWatch {
  int64_t ticks;  // tick_handler calls so far
  int64_t wrap_tick;  // index of the tick that wrapped; -1 not yet
};

WrapWatch wrap_watch = {0, -1};

Module* WatchedAdvanceTick(Module* module) {
  if (module->tick == 0 && module->next_order >= 0 && module->next_order <= module->order &&
      wrap_watch.wrap_tick < 0) {
    wrap_watch.wrap_tick = wrap_watch.ticks;
  }
  ++wrap_watch.ticks;
  return AdvanceTick(module);
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t chunk[65536];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  const bool ok = ferror(file) == 0;
  fclose(file);
  return ok;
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
}

int Fail(const char* path, const std::string& reason) {
  fprintf(stderr, "xm2wav: %s: %s\n", path, reason.c_str());
  return 1;
}

int Usage() {
  fprintf(stderr, "usage: xm2wav SONG.xm OUT.wav [--seconds N] [--report]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* song_path = nullptr;
  const char* wav_path = nullptr;
  double seconds = -1.0;
  bool report = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--report") == 0) {
      report = true;
    } else if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      char* end = nullptr;
      seconds = strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(seconds > 0.0) || seconds > MAX_SONG_SECONDS) {
        fprintf(stderr, "xm2wav: --seconds wants a time above 0 and at most %.0f\n", MAX_SONG_SECONDS);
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

  if (!ReadWholeFile(song_path, &song_bytes)) return Fail(song_path, "cannot open");
  RegisterStreamCallbacks(OpenSong, CloseSong, ReadSong, SeekSong, TellSong);
  Module* module = LoadModule(song_path, nullptr);
  if (module == nullptr) return Fail(song_path, DiagnoseXm(song_bytes));
  PrintHeader(song_path, module);
  if (report) {
    const int32_t count = ReportUnperformedCommands(module, stdout);
    printf("%d command%s not performed\n", count, count == 1 ? "" : "s");
  }

  module->tick_handler = WatchedAdvanceTick;
  OfflineRender render;
  WavWriter wav = {};
  if (!BeginOfflineRender(&render, module)) {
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
    if (seconds <= 0.0 && wrap_watch.wrap_tick >= 0) {
      // Stop where the wrapping tick began: every tick is samples_per_tick long.
      const int64_t wrap_frame = wrap_watch.wrap_tick * module->samples_per_tick;
      keep = wrap_frame - frames_done;
    }
    if (keep > limit_frames - frames_done) keep = limit_frames - frames_done;
    if (keep > 0) WriteWavFrames(&wav, block.data(), static_cast<int32_t>(keep));
    if (keep < render.block_frames) {
      frames_done += keep > 0 ? keep : 0;
      break;
    }
    frames_done += keep;
  }
  EndOfflineRender(&render);
  const bool wrapped = wrap_watch.wrap_tick >= 0;
  FreeModule(module);
  if (!FinishWav(&wav)) return Fail(wav_path, "cannot write");
  printf("%s: %lld frames, %.3f s%s\n", wav_path, static_cast<long long>(frames_done),
         static_cast<double>(frames_done) / output_rate,
         seconds > 0.0 ? "" : (wrapped ? ", once through the song" : ", cut at the time limit"));
  return 0;
}
