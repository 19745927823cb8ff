// Whole-file reading and writing for the asset generators (build-time tools,
// one thread). Failures are returned as false; the caller reports them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);
bool ReadTextFile(const std::string& path, std::string* text);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteTextFile(const std::string& path, const std::string& text);
