// song_compiler: compiles the intro's song from its score and instrument
// definitions into an XM file. Usage: song_compiler INSTRUMENTS SCORE OUT.xm.
// Run by the build; prints what it made, or fails with a message naming the line.
#include <stdio.h>

#include <string>
#include <vector>

#include "tools/song_compiler/song_assembly.h"
#include "tools/song_compiler/song_sources.h"

namespace {

bool ReadText(const char* path, std::string* text) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, count);
  fclose(file);
  return true;
}

int Fail(const char* path, const std::string& message) {
  fprintf(stderr, "%s:%s\n", path, message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s INSTRUMENTS SCORE OUT.xm\n", argv[0]);
    return 2;
  }
  std::string instrument_text, score_text, error;
  if (!ReadText(argv[1], &instrument_text)) return Fail(argv[1], " cannot be read");
  if (!ReadText(argv[2], &score_text)) return Fail(argv[2], " cannot be read");
  std::vector<InstrumentDef> instruments;
  Score score;
  if (!ParseInstruments(instrument_text, &instruments, &error)) return Fail(argv[1], error);
  if (!ParseScore(score_text, &score, &error)) return Fail(argv[2], error);
  XmSong song;
  std::vector<InstrumentReport> report;
  if (!AssembleSong(score, instruments, &song, &report, &error)) {
    fprintf(stderr, "%s, %s: %s\n", argv[1], argv[2], error.c_str());
    return 1;
  }

  std::vector<uint8_t> bytes = WriteXm(song);
  FILE* out = fopen(argv[3], "wb");
  if (out == nullptr || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
    if (out != nullptr) fclose(out);
    return Fail(argv[3], " cannot be written");
  }
  if (fclose(out) != 0) return Fail(argv[3], " cannot be written");

  size_t sample_bytes = 0;
  for (size_t i = 0; i < report.size(); ++i) {
    size_t bytes_used = static_cast<size_t>(report[i].frames) * (report[i].bits / 8);
    sample_bytes += bytes_used;
    printf("  %2zu %-12s %2d-bit %6d frames %6zu bytes  relative %+3d finetune %+4d\n", i + 1,
           report[i].name.c_str(), report[i].bits, report[i].frames, bytes_used,
           report[i].relative_note, report[i].finetune);
  }
  printf("%s: %zu bytes (%zu of samples), %zu orders, %zu patterns, %zu instruments\n", argv[3],
         bytes.size(), sample_bytes, song.orders.size(), song.patterns.size(), song.instruments.size());
  return 0;
}
