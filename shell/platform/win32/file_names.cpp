// File names on Windows: UTF-8 inside the program, UTF-16 at the system (the
// A calls would turn every character outside the ANSI code page into '?'),
// and the \\?\ form for a path of MAX_PATH or more, which the plain form does
// not open. Any thread (CommandLineUtf8, MessageBoxUtf8: the main thread);
// depends on kernel32, user32 and the C run-time's _wfopen.
#include "shell/platform/file_names.h"

#include <errno.h>
#include <limits.h>
#include <string.h>

#include "shell/platform/platform.h"

namespace {

// The longest path the wide calls take, with its NUL.
constexpr DWORD WIDE_PATH_CAPACITY = 32768;
// UTF-8 takes at most 3 bytes for each UTF-16 unit (4 for a pair of 2).
constexpr size_t UTF8_LINE_CAPACITY = 3 * WIDE_PATH_CAPACITY + 1;

bool StartsWith(const wchar_t* text, const wchar_t* prefix) { return wcsncmp(text, prefix, wcslen(prefix)) == 0; }

// The name the wide calls open: the full path, and once it is MAX_PATH long
// in the \\?\ form (\\?\UNC\ for a share), the only form that opens it
// then; a name already in that form as it is. False for a name that is not
// UTF-8 or too long for any form.
bool OpeningName(const char* path, wchar_t out[WIDE_PATH_CAPACITY]) {
  wchar_t given[WIDE_PATH_CAPACITY];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, given, WIDE_PATH_CAPACITY) <= 0) return false;
  if (StartsWith(given, L"\\\\?\\") || StartsWith(given, L"\\\\.\\")) {
    wcscpy(out, given);
    return true;
  }
  // The full path goes in after room for the longest prefix. The \\?\ form
  // is taken as it stands: slashes, "." and ".." must be resolved first.
  constexpr DWORD PREFIX_ROOM = 8;
  wchar_t* full = out + PREFIX_ROOM;
  const DWORD length = GetFullPathNameW(given, WIDE_PATH_CAPACITY - PREFIX_ROOM, full, nullptr);
  if (length == 0 || length >= WIDE_PATH_CAPACITY - PREFIX_ROOM) return false;
  if (length < MAX_PATH) {
    memmove(out, full, (length + 1) * sizeof(wchar_t));
  } else if (StartsWith(full, L"\\\\")) {
    memmove(out + 8, full + 2, (length - 1) * sizeof(wchar_t));  // \\server\share -> \\?\UNC\server\share
    memcpy(out, L"\\\\?\\UNC\\", 8 * sizeof(wchar_t));
  } else {
    memmove(out + 4, full, (length + 1) * sizeof(wchar_t));
    memcpy(out, L"\\\\?\\", 4 * sizeof(wchar_t));
  }
  return true;
}

}  // namespace

bool WideToUtf8(const wchar_t* wide, char* out, size_t capacity) {
  if (capacity == 0) return false;
  const int size = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, out, size, nullptr, nullptr) > 0;
}

FILE* OpenFileUtf8(const char* path, const char* mode) {
  static_assert(sizeof(wchar_t) == 2, "Windows' wide characters are UTF-16 units");
  wchar_t name[WIDE_PATH_CAPACITY];
  wchar_t wide_mode[8];
  size_t i = 0;
  for (; mode[i] != '\0' && i + 1 < sizeof wide_mode / sizeof wide_mode[0]; ++i) {
    wide_mode[i] = static_cast<unsigned char>(mode[i]);
  }
  wide_mode[i] = L'\0';
  if (!OpeningName(path, name)) {
    errno = ENOENT;
    return nullptr;
  }
  return _wfopen(name, wide_mode);
}

bool FileAttributesUtf8(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  wchar_t name[WIDE_PATH_CAPACITY];
  return OpeningName(path, name) && GetFileAttributesExW(name, GetFileExInfoStandard, data) != 0;
}

size_t ProgramFileUtf8(char* path, size_t capacity) {
  wchar_t wide[WIDE_PATH_CAPACITY];
  const DWORD length = GetModuleFileNameW(nullptr, wide, WIDE_PATH_CAPACITY);
  if (length == 0 || length >= WIDE_PATH_CAPACITY) return 0;  // a cut name fills the buffer
  wide[length] = L'\0';
  if (!WideToUtf8(wide, path, capacity)) return 0;
  return strlen(path);
}

const char* CommandLineUtf8() {
  static char line[UTF8_LINE_CAPACITY];
  return WideToUtf8(GetCommandLineW(), line, sizeof line) ? line : nullptr;
}

int MessageBoxUtf8(const char* text, const char* caption, unsigned int type) {
  static wchar_t wide_text[4096];
  static wchar_t wide_caption[256];
  if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide_text, 4096) <= 0 ||
      MultiByteToWideChar(CP_UTF8, 0, caption, -1, wide_caption, 256) <= 0) {
    return MessageBoxA(nullptr, text, caption, type);
  }
  return MessageBoxW(nullptr, wide_text, wide_caption, type);
}
