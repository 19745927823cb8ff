// Writes the packed programs and page (see pack_outputs.h). Tool, one thread;
// depends on the pack payload reader for where a program's image ends, and
// on the platform's file names (paths are UTF-8).
#include "tools/pack/pack_outputs.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <system_error>

#include "shell/pack_payload.h"
#include "shell/platform/file_names.h"
#include "tools/pack/pack_paths.h"
#include "tools/xm_bytes/xm_bytes.h"

namespace fs = std::filesystem;

namespace {

// Writes the two parts as one new file and forces it to the disk, so that a
// pack renamed into place after it holds these bytes even after a crash.
// Null, or why not (errno's text of the first call that failed).
const char* WriteBytes(const fs::path& path, const uint8_t* first, size_t first_size, const uint8_t* second,
                       size_t second_size) {
  FILE* file = OpenFileUtf8(Utf8Name(path).c_str(), "wb");
  if (file == nullptr) return strerror(errno);
  // An empty part may come as a null pointer, which fwrite must not get.
  auto put = [file](const uint8_t* bytes, size_t size) {
    return size == 0 || fwrite(bytes, 1, size, file) == size;
  };
  bool written = put(first, first_size) && put(second, second_size) && fflush(file) == 0;
#ifdef _WIN32
  written = written && _commit(_fileno(file)) == 0;
#else
  written = written && fsync(fileno(file)) == 0;
#endif
  const int write_error = errno;
  const bool closed = fclose(file) == 0;
  if (!written) return strerror(write_error != 0 ? write_error : EIO);
  return closed ? nullptr : strerror(errno);
}

bool CannotBeWritten(const fs::path& path, const char* reason) {
  fprintf(stderr, "snowfield-pack: %s: cannot be written: %s\n", path.string().c_str(), reason);
  return false;
}

bool CopyPageFile(const fs::path& source, const fs::path& target) {
  std::vector<uint8_t> bytes;
  errno = 0;
  if (!ReadFileBytes(Utf8Name(source).c_str(), &bytes)) {
    fprintf(stderr, "snowfield-pack: %s: cannot be read: %s\n", source.string().c_str(),
            strerror(errno != 0 ? errno : EIO));
    return false;
  }
  const char* reason = WriteBytes(target, bytes.data(), bytes.size(), nullptr, 0);
  return reason == nullptr || CannotBeWritten(target, reason);
}

bool MakeFolder(const fs::path& path) {
  std::error_code error;
  fs::create_directory(path, error);
  if (!error) return true;
  fprintf(stderr, "snowfield-pack: %s: cannot be made: %s\n", path.string().c_str(), error.message().c_str());
  return false;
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
  ProgramParts parts;
  if (!SplitProgramFile(program.data(), program.size(), &parts)) {
    fprintf(stderr, "snowfield-pack: %s: not a whole Linux or Windows program\n", source.string().c_str());
    return false;
  }
  PackContents old;
  const PackStatus status = ReadPackPayload(program.data() + parts.image_size, parts.payload_size, &old);
  if (status != PACK_ABSENT && status != PACK_OK) {
    fprintf(stderr, "snowfield-pack: %s: has bytes after its image that are not a whole pack (%s)\n",
            source.string().c_str(), PackStatusText(status));
    return false;
  }
  if (status == PACK_OK && parts.signature_size > 0) {
    fprintf(stderr, "snowfield-pack: %s: a packed program signed afterwards; pack from the released one\n",
            source.string().c_str());
    return false;
  }
  // A signed released program's signature could not match its packed copy:
  // it is taken off (its table and the header entry naming it), so that the
  // copy can be signed as any program is, its pack then under the signature.
  if (parts.signature_size > 0) {
    memset(program.data() + parts.signature_entry, 0, 8);
    printf("%s: signed; its packed copy is not (sign that)\n", source.string().c_str());
  }
  const size_t kept = parts.image_size;
  const char* reason = WriteBytes(target, program.data(), kept, payload.data(), payload.size());
  if (reason != nullptr) return CannotBeWritten(target, reason);
  std::error_code error;
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, error);
  if (error) {
    fprintf(stderr, "snowfield-pack: %s: cannot be made executable: %s\n", target.string().c_str(),
            error.message().c_str());
    return false;
  }
  printf("%s: %zu bytes of program, %zu of pack\n", (fs::path(name)).string().c_str(), kept, payload.size());
  return true;
}

bool WritePackedPage(const std::string& release_dir, const std::string& out_dir,
                     const std::vector<uint8_t>& payload) {
  const fs::path source = Utf8Path(release_dir) / "web";
  const fs::path target = Utf8Path(out_dir) / "web";
  if (!MakeFolder(target)) return false;
  // Only plain files and folders are copied: a link in the release folder is
  // not followed out of it. Every step's error is taken before the next.
  std::error_code error;
  fs::recursive_directory_iterator it(source, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Lexically: fs::relative would resolve a link and name its target.
    const fs::path relative = it->path().lexically_relative(source);
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    if (fs::is_symlink(status)) continue;
    if (fs::is_directory(status)) {
      if (!MakeFolder(target / relative)) return false;
    } else if (fs::is_regular_file(status) && relative != "snowfield.pack") {
      if (!CopyPageFile(it->path(), target / relative)) return false;
    }
  }
  if (error) {
    fprintf(stderr, "snowfield-pack: copying %s: %s\n", source.string().c_str(), error.message().c_str());
    return false;
  }
  const fs::path pack = target / "snowfield.pack";
  const char* reason = WriteBytes(pack, payload.data(), payload.size(), nullptr, 0);
  if (reason != nullptr) return CannotBeWritten(pack, reason);
  printf("web/snowfield.pack: %zu bytes\n", payload.size());
  return true;
}
