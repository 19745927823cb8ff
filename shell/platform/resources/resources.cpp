// Win32 resource services for builds without executable resources, over the
// embedded table (resource_table.h): FindResourceA, LoadResource,
// LockResource, SizeofResource, LoadImageA (a DIB section copied from a
// BITMAP resource), GetObjectA, DeleteObject and LoadIconA. Main thread
// only; no SDL. The program is one module, so every module handle, null
// included, names the table.
#include <stdlib.h>
#include <string.h>

#include "shell/platform/platform.h"
#include "shell/platform/resources/icon_image.h"
#include "shell/platform/resources/resource_formats.h"
#include "shell/platform/resources/resource_table.h"

namespace {

constexpr int32_t TYPE_BITMAP = 2;
constexpr int32_t TYPE_ICON = 3;
constexpr int32_t TYPE_GROUP_ICON = 14;

// A DIB section: what GetObjectA reports; its own copy of the pixels
// follows in the same block (info.bmBits points there).
struct DibSection {
  BITMAP info;
};

// Live bitmaps, so that GetObjectA and DeleteObject refuse handles that are
// not (or no longer) ours instead of reading through them.
constexpr int32_t MAX_LIVE_BITMAPS = 32;
DibSection* live_bitmaps[MAX_LIVE_BITMAPS] = {};

// Loaded icons, shared like the platform's: the same ID gives the same
// handle, and the pixels stay for the whole run.
struct LoadedIcon {
  int32_t id;
  IconImage image;
};
constexpr int32_t MAX_ICONS = 4;
LoadedIcon loaded_icons[MAX_ICONS] = {};
int32_t loaded_icon_count = 0;

// A resource name or type: an integer made with MAKEINTRESOURCE, or a
// string "#<decimal>". Named (non-numeric) resources are not in the table.
bool IdFromName(LPCSTR name, int32_t* id) {
  if (IS_INTRESOURCE(name)) {
    *id = static_cast<int32_t>(reinterpret_cast<UINT_PTR>(name));
    return true;
  }
  if (name == nullptr || name[0] != '#' || name[1] == '\0') return false;
  int32_t value = 0;
  for (const char* at = name + 1; *at != '\0'; ++at) {
    if (*at < '0' || *at > '9' || value > 65535) return false;
    value = value * 10 + (*at - '0');
  }
  if (value > 65535) return false;
  *id = value;
  return true;
}

const EmbeddedResource* FindEntry(int32_t id, int32_t type) {
  for (int32_t i = 0; i < embedded_resource_count; ++i) {
    if (embedded_resources[i].id == id && embedded_resources[i].type == type) return &embedded_resources[i];
  }
  return nullptr;
}

const EmbeddedResource* FindNamed(LPCSTR name, int32_t type) {
  int32_t id = 0;
  return IdFromName(name, &id) ? FindEntry(id, type) : nullptr;
}

int32_t LiveBitmapSlot(const void* handle) {
  if (handle == nullptr) return -1;
  for (int32_t i = 0; i < MAX_LIVE_BITMAPS; ++i) {
    if (live_bitmaps[i] == handle) return i;
  }
  return -1;
}

const IconImage* DecodeIcon(int32_t id) {
  const EmbeddedResource* group = FindEntry(id, TYPE_GROUP_ICON);
  IconChoice choice{};
  if (group == nullptr || !PickLargestIcon(group->data, group->size, &choice)) return nullptr;
  const EmbeddedResource* image = FindEntry(choice.image_id, TYPE_ICON);
  int32_t width = 0, height = 0;
  if (image == nullptr || !IconImageSize(image->data, image->size, &width, &height)) return nullptr;
  unsigned char* rgba = static_cast<unsigned char*>(malloc(static_cast<size_t>(width) * height * 4));
  if (rgba == nullptr) return nullptr;
  if (!DecodeIconImage(image->data, image->size, rgba)) {
    free(rgba);
    return nullptr;
  }
  LoadedIcon& slot = loaded_icons[loaded_icon_count++];
  slot = LoadedIcon{id, IconImage{width, height, rgba}};
  return &slot.image;
}

}  // namespace

HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
  int32_t type_id = 0;
  if (!IdFromName(type, &type_id)) return nullptr;
  const EmbeddedResource* entry = FindNamed(name, type_id);
  return reinterpret_cast<HRSRC>(const_cast<EmbeddedResource*>(entry));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) return nullptr;
  const EmbeddedResource* entry = reinterpret_cast<const EmbeddedResource*>(resource);
  return const_cast<unsigned char*>(entry->data);
}

// The table is constant data of the program, so the pointer holds for the
// whole run, as a locked resource does.
LPVOID LockResource(HGLOBAL resource_data) { return resource_data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) return 0;
  return reinterpret_cast<const EmbeddedResource*>(resource)->size;
}

// Always a DIB section in the resource's own format, whatever the flags ask:
// the program asks for LR_CREATEDIBSECTION and reads the bits itself.
HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT) {
  if (type != IMAGE_BITMAP) return nullptr;
  const EmbeddedResource* entry = FindNamed(name, TYPE_BITMAP);
  DibLayout layout{};
  if (entry == nullptr || !ParseDib(entry->data, entry->size, &layout)) return nullptr;
  int32_t free_slot = -1;
  for (int32_t i = 0; i < MAX_LIVE_BITMAPS && free_slot < 0; ++i) {
    if (live_bitmaps[i] == nullptr) free_slot = i;
  }
  if (free_slot < 0) return nullptr;
  const size_t bit_bytes = static_cast<size_t>(layout.row_bytes) * static_cast<size_t>(layout.height);
  DibSection* section = static_cast<DibSection*>(malloc(sizeof(DibSection) + bit_bytes));
  if (section == nullptr) return nullptr;
  unsigned char* bits = reinterpret_cast<unsigned char*>(section + 1);
  // The rows keep their stored order, bottom-up as in the resource.
  memcpy(bits, layout.bits, bit_bytes);
  section->info = BITMAP{};
  section->info.bmType = 0;
  section->info.bmWidth = layout.width;
  section->info.bmHeight = layout.height;
  section->info.bmWidthBytes = layout.row_bytes;
  section->info.bmPlanes = 1;
  section->info.bmBitsPixel = static_cast<WORD>(layout.bits_per_pixel);
  section->info.bmBits = bits;
  live_bitmaps[free_slot] = section;
  return section;
}

int GetObjectA(HANDLE object, int size, LPVOID out) {
  const int32_t slot = LiveBitmapSlot(object);
  if (slot < 0) return 0;
  if (out == nullptr) return static_cast<int>(sizeof(BITMAP));
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  memcpy(out, &live_bitmaps[slot]->info, sizeof(BITMAP));
  return static_cast<int>(sizeof(BITMAP));
}

BOOL DeleteObject(HGDIOBJ object) {
  const int32_t slot = LiveBitmapSlot(object);
  if (slot < 0) return FALSE;
  free(live_bitmaps[slot]);
  live_bitmaps[slot] = nullptr;
  return TRUE;
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  int32_t id = 0;
  if (!IdFromName(name, &id)) return nullptr;
  for (int32_t i = 0; i < loaded_icon_count; ++i) {
    if (loaded_icons[i].id == id) return reinterpret_cast<HICON>(&loaded_icons[i]);
  }
  if (loaded_icon_count == MAX_ICONS) return nullptr;
  const IconImage* image = DecodeIcon(id);
  return image == nullptr ? nullptr : reinterpret_cast<HICON>(&loaded_icons[loaded_icon_count - 1]);
}

bool GetIconImage(HICON icon, IconImage* out) {
  for (int32_t i = 0; i < loaded_icon_count; ++i) {
    if (reinterpret_cast<HICON>(&loaded_icons[i]) == icon) {
      *out = loaded_icons[i].image;
      return true;
    }
  }
  return false;
}
