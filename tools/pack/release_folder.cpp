// The default release folder of snowfield-pack (see release_folder.h). Tool,
// one thread; depends on std::filesystem only.
#include "tools/pack/release_folder.h"

#include <string.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* RELEASED_ITEMS[] = {"snowfield", "snowfield.exe", "web"};

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

fs::path DefaultReleaseFolder(const fs::path& tool_folder, const char* item) {
  const fs::path& folder = tool_folder;
  for (const char* released : RELEASED_ITEMS) {
    if (Exists(folder / released)) return tool_folder;
  }
  const fs::path build = folder.parent_path().parent_path();
  const bool in_build_tree = folder.filename() == "pack" && folder.parent_path().filename() == "tools" &&
                             Exists(build / "CMakeCache.txt");
  if (!in_build_tree) return tool_folder;
  if (strcmp(item, "snowfield") == 0) return build / "shell";
  if (strcmp(item, "snowfield.exe") == 0) return build.parent_path() / "windows";
  return build.parent_path() / "web";
}
