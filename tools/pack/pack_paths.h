// Paths of the pack tool held as UTF-8 strings, and the filesystem library's
// paths made from them and named by them. A narrow string alone would mean
// the ANSI code page to the library on Windows. Tool, one thread.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}
