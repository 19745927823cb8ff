// MessageBoxUtf8 where MessageBoxA takes UTF-8 itself (SDL, the browser and
// the tests' fake). Main thread; depends on the platform's MessageBoxA.
#include "shell/platform/file_names.h"
#include "shell/platform/platform.h"

int MessageBoxUtf8(const char* text, const char* caption, unsigned int type) {
  return MessageBoxA(nullptr, text, caption, type);
}
