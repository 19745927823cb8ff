// The pack's --out folder (see pack_folder.h). Tool, one thread; depends on
// the pack payload reader and std::filesystem.
#include "tools/pack/pack_folder.h"

#include <stdio.h>
#include <string.h>

#include <system_error>
#include <vector>

#include "tools/pack/pack_paths.h"
#include "tools/xm_bytes/xm_bytes.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* PACK_ITEMS[] = {"web", "snowfield", "snowfield.exe"};

// True when `inner` is `outer` or lies inside it: some folder on inner's way
// up is outer itself, by the file system's own identity, so that another
// spelling (letter case on Windows, a link) is no way around it.
bool Within(const fs::path& inner, const fs::path& outer) {
  for (fs::path up = inner;; up = up.parent_path()) {
    std::error_code error;
    if (fs::equivalent(up, outer, error)) return true;
    if (up == up.parent_path() || up.empty()) return false;
  }
}

// The absolute path with its links and dots resolved (as far as it exists)
// and no trailing separator, so that its parent is the folder holding it.
bool Resolve(const std::string& path, fs::path* resolved) {
  std::error_code error;
  fs::path absolute = fs::weakly_canonical(fs::absolute(Utf8Path(path), error), error);
  if (error) {
    fprintf(stderr, "snowfield-pack: %s: %s\n", path.c_str(), error.message().c_str());
    return false;
  }
  if (absolute.filename().empty()) absolute = absolute.parent_path();
  *resolved = absolute;
  return true;
}

// Reads one item of an earlier pack; false after a message when it is not one.
bool ReadEarlierItem(const fs::path& item, const char* name, std::string* description) {
  const bool page = strcmp(name, "web") == 0;
  const fs::path file = page ? item / "snowfield.pack" : item;
  std::vector<uint8_t> bytes;
  PackContents contents;
  PackStatus status = PACK_ABSENT;
  if (ReadFileBytes(Utf8Name(file).c_str(), &bytes)) {
    status = page ? ReadPackPayload(bytes.data(), bytes.size(), &contents)
                  : FindProgramPayload(bytes.data(), bytes.size(), &contents);
  }
  if (status == PACK_OK) {
    if (description->empty()) *description = DescribePack(contents);
    return true;
  }
  fprintf(stderr,
          "snowfield-pack: %s: not part of a pack (%s), so the folder is left as it is; give --out a new or empty "
          "folder, or one that snowfield-pack wrote\n",
          file.string().c_str(), bytes.empty() ? "cannot be read" : PackStatusText(status));
  return false;
}

// The hidden folder beside the target that a run writes into ("new") or
// moves the earlier pack to ("old"). One name for every run, so that the
// next run finds what a killed one left.
fs::path Beside(const fs::path& target, const char* what) {
  // Appended piece by piece: GCC 12 at -O3 warns (falsely) on "literal" + string.
  std::string name = ".";
  name += Utf8Name(target.filename());
  name += ".snowfield-pack-";
  name += what;
  return target.parent_path() / Utf8Path(name);
}

// A run killed between moving the earlier pack aside and moving the new one
// in left no pack in the target: it is put back. One killed after that left
// the earlier pack aside, which is removed. False after a message when
// either cannot be done.
bool RecoverKilledRun(const fs::path& target) {
  std::error_code error;
  const fs::path aside = Beside(target, "old");
  if (!fs::exists(aside, error)) return true;
  if (!fs::exists(target, error)) {
    fs::rename(aside, target, error);
    if (!error) {
      fprintf(stderr,
              "snowfield-pack: %s: a run that was stopped while replacing this pack left it aside; it is put back\n",
              target.string().c_str());
      return true;
    }
  } else {
    fs::remove_all(aside, error);
    if (!error) return true;
  }
  fprintf(stderr, "snowfield-pack: %s: left by a run that was stopped: %s\n", aside.string().c_str(),
          error.message().c_str());
  return false;
}

// The text in double quotes.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

}  // namespace

std::string DescribePack(const PackContents& contents) {
  std::string song = "a song with no name";
  std::string title = "the built-in title";
  for (int i = 0; i < contents.entry_count; ++i) {
    const PackEntry& entry = contents.entries[i];
    if (entry.kind == PACK_TITLE) title = Quoted(std::string(entry.bytes, entry.bytes + entry.size));
    // The module name: 20 bytes after "Extended Module: ", padded with zeros or spaces.
    if (entry.kind != PACK_SONG || entry.size < 37) continue;
    std::string name;
    for (uint32_t at = 17; at < 37 && entry.bytes[at] != 0; ++at) {
      name += entry.bytes[at] >= 32 && entry.bytes[at] < 127 ? static_cast<char>(entry.bytes[at]) : '?';
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) song = Quoted(name);
  }
  song += " titled ";
  song += title;
  return song;
}

bool PreparePackFolder(const std::string& out, const std::string& release, PackFolder* folder) {
  *folder = PackFolder{};
  fs::path release_folder;
  if (!Resolve(out, &folder->target) || !Resolve(release, &release_folder)) return false;
  const char* target = out.c_str();
  std::error_code same;
  if (folder->target == release_folder || fs::equivalent(folder->target, release_folder, same)) {
    fprintf(stderr, "snowfield-pack: --out %s is the release folder; the released programs stay as they are\n", target);
    return false;
  }
  if (Within(folder->target, release_folder)) {
    fprintf(stderr, "snowfield-pack: --out %s lies inside the release folder %s, which the pack is copied from\n",
            target, release_folder.string().c_str());
    return false;
  }
  if (Within(release_folder, folder->target)) {
    fprintf(stderr, "snowfield-pack: --out %s holds the release folder %s; a pack replaces its whole folder\n",
            target, release_folder.string().c_str());
    return false;
  }
  if (!RecoverKilledRun(folder->target)) return false;
  std::error_code error;
  const fs::file_status status = fs::status(folder->target, error);
  if (!fs::exists(status)) return true;
  if (!fs::is_directory(status)) {
    fprintf(stderr, "snowfield-pack: --out %s is not a folder\n", target);
    return false;
  }
  folder->exists = true;
  fs::directory_iterator it(folder->target, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    const char* item = nullptr;
    for (const char* known : PACK_ITEMS) item = name == known ? known : item;
    if (item == nullptr) {
      fprintf(stderr,
              "snowfield-pack: --out %s holds %s, which no pack has, so the folder is left as it is; give --out a "
              "new or empty folder, or one that snowfield-pack wrote\n",
              target, name.c_str());
      return false;
    }
    if (!ReadEarlierItem(it->path(), item, &folder->earlier)) return false;
    folder->replaces = true;
  }
  if (error) {
    fprintf(stderr, "snowfield-pack: --out %s: %s\n", target, error.message().c_str());
    return false;
  }
  return true;
}

bool StartPackFolder(PackFolder* folder) {
  std::error_code error;
  fs::path missing = folder->target.parent_path();
  while (!missing.empty() && !fs::exists(missing, error) && missing != missing.parent_path()) {
    folder->first_made = missing;
    missing = missing.parent_path();
  }
  const fs::path staging = Beside(folder->target, "new");
  fs::path failed = folder->target.parent_path();
  fs::create_directories(failed, error);
  if (!error) {
    failed = staging;
    fs::remove_all(staging, error);  // left by a run that was killed
  }
  if (!error) fs::create_directory(staging, error);
  if (!error) folder->staging = staging;
  if (error) {
    fprintf(stderr, "snowfield-pack: %s: cannot be made: %s\n", failed.string().c_str(), error.message().c_str());
    AbandonPackFolder(*folder);
    return false;
  }
  return true;
}

bool FinishPackFolder(const PackFolder& folder) {
  std::error_code error;
  const fs::path aside = Beside(folder.target, "old");
  if (folder.exists) {
    fs::remove_all(aside, error);
    if (!error) fs::rename(folder.target, aside, error);
    if (error) {
      fprintf(stderr, "snowfield-pack: %s: cannot be moved aside for the new pack: %s\n",
              folder.target.string().c_str(), error.message().c_str());
      return false;
    }
  }
  fs::rename(folder.staging, folder.target, error);
  if (error) {
    fprintf(stderr, "snowfield-pack: %s: cannot be moved to %s: %s\n", folder.staging.string().c_str(),
            folder.target.string().c_str(), error.message().c_str());
    std::error_code back;
    if (folder.exists) fs::rename(aside, folder.target, back);
    if (back) {
      fprintf(stderr, "snowfield-pack: the earlier pack is in %s: %s\n", aside.string().c_str(),
              back.message().c_str());
    }
    return false;
  }
  if (folder.exists) fs::remove_all(aside, error);
  if (error) {
    fprintf(stderr, "snowfield-pack: the new pack is in %s, but the earlier one is left in %s: %s\n",
            folder.target.string().c_str(), aside.string().c_str(), error.message().c_str());
    return false;
  }
  return true;
}

void AbandonPackFolder(const PackFolder& folder) {
  std::error_code error;
  if (!folder.staging.empty()) fs::remove_all(folder.staging, error);
  if (error) {
    fprintf(stderr, "snowfield-pack: %s: cannot be removed: %s\n", folder.staging.string().c_str(),
            error.message().c_str());
  }
  if (folder.first_made.empty()) return;
  // Each parent that was made, innermost first; fs::remove takes only an empty folder.
  for (fs::path made = folder.target.parent_path(); fs::remove(made, error); made = made.parent_path()) {
    if (made == folder.first_made) break;
  }
}
