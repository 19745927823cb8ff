// Test helpers: the generated asset files (read from the build tree) and
// the embedded table's entries (read directly, not through the services).
#include "tests/assets/asset_files.h"

#include "tools/art/art_files.h"

std::vector<uint8_t> ReadGeneratedFile(const std::string& name) {
  std::vector<uint8_t> bytes;
  ReadWholeFile(std::string(SNOWFIELD_GENERATED_DIR) + "/" + name, &bytes);
  return bytes;
}

std::string ReadAssetSource(const std::string& relative_path) {
  std::string text;
  ReadTextFile(std::string(SNOWFIELD_ASSETS_DIR) + "/" + relative_path, &text);
  return text;
}

const EmbeddedResource* FindTableEntry(int32_t id, int32_t type) {
  for (int32_t i = 0; i < embedded_resource_count; ++i) {
    if (embedded_resources[i].id == id && embedded_resources[i].type == type) return &embedded_resources[i];
  }
  return nullptr;
}

uint32_t LittleU16(const uint8_t* at) { return static_cast<uint32_t>(at[0] | (at[1] << 8)); }

uint32_t LittleU32(const uint8_t* at) { return LittleU16(at) | (LittleU16(at + 2) << 16); }
