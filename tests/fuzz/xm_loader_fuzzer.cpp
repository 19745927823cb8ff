// libFuzzer entry of the loader's fuzz target (fuzz preset only). One thread.
#include "tests/fuzz/fuzz_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadAndPlay(data, size);
  return 0;
}
