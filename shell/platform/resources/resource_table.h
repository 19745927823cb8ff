// The embedded resources of builds without executable resources: a table
// generated at build time from assets/snowfield.rc. Bitmaps are stored as
// windres stores them (the BMP without its file header); icons as the icon
// file's images.
#pragma once

#include <stdint.h>

struct EmbeddedResource {
  int32_t id;  // the resource's integer ID
  int32_t type;  // its RT_ type number (2 bitmap, 3 icon, 10 RCDATA, 14 icon group)
  const unsigned char* data;
  uint32_t size;  // bytes
};

extern const EmbeddedResource embedded_resources[];
extern const int32_t embedded_resource_count;
