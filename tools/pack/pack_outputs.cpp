// Writes the packed programs and page (see pack_outputs.h). Tool, one thread;
// depends on the pack payload reader for where a program's image ends, and
// on the platform's file names (paths are UTF-8).
#include "tools/pack/pack_outputs.h"

#include <stdio.h>

#include <filesystem>
#include <system_error>

#include "shell/pack_payload.h"
#include "shell/platform/file_names.h"
#include "tools/pack/pack_paths.h"
#include "tools/xm_bytes/xm_bytes.h"

namespace fs = std::filesystem;

namespace {

bool WriteBytes(const fs::path& path, const uint8_t* first, size_t first_size, const uint8_t* second,
                size_t second_size) {
  FILE* file = OpenFileUtf8(Utf8Name(path).c_str(), "wb");
  if (file == nullptr) return false;
  // An empty part may come as a null pointer, which fwrite must not get.
  auto put = [file](const uint8_t* bytes, size_t size) {
    return size == 0 || fwrite(bytes, 1, size, file) == size;
  };
  bool written = put(first, first_size) && put(second, second_size);
  return fclose(file) == 0 && written;
}

}  // namespace

bool WritePackedProgram(const std::string& release_dir, const std::string& out_dir, const char* name,
                        const std::vector<uint8_t>& payload) {
  const fs::path source = Utf8Path(release_dir) / name;
  const fs::path target = Utf8Path(out_dir) / name;
  std::vector<uint8_t> program;
  if (!ReadFileBytes(Utf8Name(source).c_str(), &program)) {
    fprintf(stderr, "snowfield-pack: %s: cannot be read\n", source.string().c_str());
    return false;
  }
  const size_t image_size = ExecutableImageSize(program.data(), program.size());
  if (image_size == 0 || image_size > program.size()) {
    fprintf(stderr, "snowfield-pack: %s: not a whole Linux or Windows program\n", source.string().c_str());
    return false;
  }
  PackContents old;
  const PackStatus status = ReadPackPayload(program.data() + image_size, program.size() - image_size, &old);
  if (status != PACK_ABSENT && status != PACK_OK) {
    fprintf(stderr, "snowfield-pack: %s: has bytes after its image that are not a whole pack (%s)\n",
            source.string().c_str(), PackStatusText(status));
    return false;
  }
  if (!WriteBytes(target, program.data(), image_size, payload.data(), payload.size())) {
    fprintf(stderr, "snowfield-pack: %s: cannot be written\n", target.string().c_str());
    return false;
  }
  std::error_code error;
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, error);
  printf("%s: %zu bytes of program, %zu of pack\n", target.string().c_str(), image_size, payload.size());
  return true;
}

bool WritePackedPage(const std::string& release_dir, const std::string& out_dir,
                     const std::vector<uint8_t>& payload) {
  const fs::path source = Utf8Path(release_dir) / "web";
  const fs::path target = Utf8Path(out_dir) / "web";
  std::error_code error;
  fs::create_directories(target, error);
  if (error) {
    fprintf(stderr, "snowfield-pack: %s: cannot be made (%s)\n", target.string().c_str(), error.message().c_str());
    return false;
  }
  // Only plain files and folders are copied: a link in the release folder is
  // not followed out of it.
  for (auto it = fs::recursive_directory_iterator(source, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // Lexically: fs::relative would resolve a link and name its target.
    const fs::path relative = it->path().lexically_relative(source);
    if (it->is_symlink()) continue;
    if (it->is_directory()) {
      fs::create_directories(target / relative, error);
    } else if (it->is_regular_file() && relative != "snowfield.pack") {
      fs::copy_file(it->path(), target / relative, fs::copy_options::overwrite_existing, error);
    }
  }
  if (error) {
    fprintf(stderr, "snowfield-pack: copying %s: %s\n", source.string().c_str(), error.message().c_str());
    return false;
  }
  const fs::path pack = target / "snowfield.pack";
  if (!WriteBytes(pack, payload.data(), payload.size(), nullptr, 0)) {
    fprintf(stderr, "snowfield-pack: %s: cannot be written\n", pack.string().c_str());
    return false;
  }
  printf("%s: %zu bytes\n", pack.string().c_str(), payload.size());
  return true;
}
