// Reads and checks the pack's inputs (see pack_inputs.h). Tool, one thread;
// depends on the loader, its diagnosis, the effect report, the text check
// and the pack payload writer.
#include "tools/pack/pack_inputs.h"

#include <stdio.h>
#include <string.h>

#include "replayer/effect_report.h"
#include "replayer/module.h"
#include "replayer/xm_diagnosis.h"
#include "shell/pack_payload.h"
#include "tools/xm_bytes/xm_bytes.h"
#include "visuals/text_check.h"

namespace {

// The size test comes after the whole file is in memory. It holds for each file by itself, and a
// file of exactly half the payload maximum still passes.
bool ReadInput(const char* path, std::vector<uint8_t>* bytes) {
  if (!ReadFileBytes(path, bytes)) {
    fprintf(stderr, "snowfield-pack: %s: cannot be read\n", path);
    return false;
  }
  if (bytes->size() > PACK_PAYLOAD_MAX / 2) {
    fprintf(stderr, "snowfield-pack: %s: larger than the intro takes\n", path);
    return false;
  }
  return true;
}

// Loads the module only to prove that it loads and to report on it, then frees it; the pack
// carries the raw bytes. Commands without an action are printed on stdout and do not refuse the
// song.
bool CheckSong(const char* path, const std::vector<uint8_t>& bytes) {
  Module* module = LoadModuleFromBytes(bytes);
  if (module == nullptr) {
    char reason[128];
    // The loader's null gives no reason, so the same bytes are gone through again to find one for
    // the message.
    DiagnoseXm(bytes.data(), bytes.size(), reason, sizeof reason);
    fprintf(stderr, "snowfield-pack: %s: the intro cannot play it: %s\n", path, reason);
    return false;
  }
  UnperformedSummary summary;
  SummariseUnperformedCommands(module, &summary);
  PrintUnperformedSummary(summary, path, stdout);
  printf("%s: %d orders, restart at %d\n", path, module->song_length, module->restart_position);
  FreeModule(module);
  return true;
}

// Only the verdict and the error text matter here: the compiled form is dropped and the payload
// gets the text as it was read.
bool CheckText(UserTextKind kind, const char* path, const std::vector<uint8_t>& bytes) {
  char compiled[USER_TEXT_CAPACITY];
  char error[160];
  if (CompileUserText(kind, bytes.data(), bytes.size(), compiled, error, sizeof error)) return true;
  fprintf(stderr, "snowfield-pack: %s: %s\n", path, error);
  return false;
}

// The entry points into `bytes` without copying, so the vector must stay alive and unchanged until
// WritePackPayload has run.
void AddEntry(std::vector<PackEntry>* entries, uint32_t kind, const std::vector<uint8_t>& bytes) {
  entries->push_back({kind, bytes.data(), static_cast<uint32_t>(bytes.size())});
}

}  // namespace

bool ReadPackInputs(const char* song_path, const char* boot_path, const char* end_path, const char* title,
                    PackInputs* inputs) {
  if (!ReadInput(song_path, &inputs->song) || !CheckSong(song_path, inputs->song)) return false;
  // BuildPayload goes by this flag and not by the vector's size, so a given file that is empty is
  // still told apart from no file.
  inputs->has_boot_text = boot_path != nullptr;
  if (boot_path != nullptr &&
      (!ReadInput(boot_path, &inputs->boot_text) || !CheckText(TEXT_BOOT, boot_path, inputs->boot_text))) {
    return false;
  }
  inputs->has_end_text = end_path != nullptr;
  if (end_path != nullptr &&
      (!ReadInput(end_path, &inputs->end_text) || !CheckText(TEXT_END, end_path, inputs->end_text))) {
    return false;
  }
  if (title != nullptr) {
    const char* problem = TitleProblem(reinterpret_cast<const uint8_t*>(title), strlen(title));
    if (problem != nullptr) {
      fprintf(stderr, "snowfield-pack: --title: %s\n", problem);
      return false;
    }
    inputs->title = title;
  }
  return true;
}

std::vector<uint8_t> BuildPayload(const PackInputs& inputs) {
  std::vector<PackEntry> entries;
  AddEntry(&entries, PACK_SONG, inputs.song);
  if (inputs.has_boot_text) AddEntry(&entries, PACK_BOOT_TEXT, inputs.boot_text);
  if (inputs.has_end_text) AddEntry(&entries, PACK_END_TEXT, inputs.end_text);
  // A named local because the entry keeps a pointer to it: a temporary passed to AddEntry would be
  // gone before the payload is written.
  const std::vector<uint8_t> title(inputs.title.begin(), inputs.title.end());
  if (!title.empty()) AddEntry(&entries, PACK_TITLE, title);
  // The buffer is sized from the same entries that are then written into it, so an entry must be
  // added before this line.
  std::vector<uint8_t> payload(PackPayloadSize(entries.data(), static_cast<int>(entries.size())));
  WritePackPayload(entries.data(), static_cast<int>(entries.size()), payload.data());
  return payload;
}
