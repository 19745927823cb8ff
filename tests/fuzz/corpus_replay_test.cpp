// Every committed fuzz input (the grown corpus and the inputs that once made
// the loader, the engine or the mixer fail) through the fuzz target's own
// load-and-play, in every build: the sanitizer builds check each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_play.h"
#include "tests/support/song_bytes/song_bytes.h"

namespace {

std::vector<std::string> InputsIn(const char* folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

void ReplayAll(const char* folder, size_t at_least) {
  const std::vector<std::string> paths = InputsIn(folder);
  EXPECT_GE(paths.size(), at_least) << folder;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadSongFile(path, &bytes));
    LoadAndPlay(bytes.data(), bytes.size());
  }
}

TEST(FuzzCorpusReplay, GrownCorpus) { ReplayAll(FUZZ_CORPUS_DIR, 4); }

TEST(FuzzCorpusReplay, InputsThatOnceFailed) { ReplayAll(FUZZ_REGRESSION_DIR, 0); }

}  // namespace
