// Test helpers: the generated asset files and the embedded table's entries.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "shell/platform/resources/resource_table.h"

std::vector<uint8_t> ReadGeneratedFile(const std::string& name);
std::string ReadAssetSource(const std::string& relative_path);
const EmbeddedResource* FindTableEntry(int32_t id, int32_t type);
uint32_t LittleU32(const uint8_t* at);
uint32_t LittleU16(const uint8_t* at);
