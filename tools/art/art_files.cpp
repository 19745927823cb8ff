// Whole-file reading and writing for the asset generators, over stdio.
// Build-time tools only; one thread.
#include "tools/art/art_files.h"

#include <stdio.h>

// Moves whole files between disk and memory in binary mode, so line ends pass through unchanged.
// The text versions only convert between string and byte vector around the byte versions.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and it needs
  // the file still open.
  const bool ok = ferror(file) == 0;
  fclose(file);
  return ok;
}

bool ReadTextFile(const std::string& path, std::string* text) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool wrote = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only here, so a full disk can first show as a failed close.
  const bool closed = fclose(file) == 0;
  return wrote && closed;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  return WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}
