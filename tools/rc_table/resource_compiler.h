// Turns the files a resource script names into the entries of the embedded
// resource table, stored as windres stores them: a bitmap without its
// 14-byte file header; an icon file as one RT_ICON entry per image (IDs
// numbered from 1 across the script) plus an RT_GROUP_ICON directory under
// the script's ID; RCDATA as the file. Build-time tool, one thread.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

constexpr int32_t TABLE_RT_BITMAP = 2;
constexpr int32_t TABLE_RT_ICON = 3;
constexpr int32_t TABLE_RT_RCDATA = 10;
constexpr int32_t TABLE_RT_GROUP_ICON = 14;

struct TableEntry {
  int32_t id;
  int32_t type;  // TABLE_RT_*
  std::vector<uint8_t> data;
};

// Each returns false with a message when the file is not of its kind or is
// cut short; nothing is added then.
bool AddBitmapFile(int32_t id, const std::vector<uint8_t>& file, std::vector<TableEntry>* table, std::string* error);
bool AddIconFile(int32_t id, const std::vector<uint8_t>& file, int32_t* next_image_id, std::vector<TableEntry>* table,
                 std::string* error);
void AddRcDataFile(int32_t id, const std::vector<uint8_t>& file, std::vector<TableEntry>* table);

// The C++ source defining embedded_resources and embedded_resource_count
// (shell/platform/resources/resource_table.h).
std::string EmitTableSource(const std::vector<TableEntry>& table);
