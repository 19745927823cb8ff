// OSMesa context, read-back and PNG saving for the visuals' tests and bench.
#include "tests/visuals/offscreen_gl.h"

#include <GL/osmesa.h>
#include <stdlib.h>

#include <algorithm>

#include "tests/visuals/png_writer.h"

// Mesa keeps a few blocks of its own for the life of the process; leak
// checking in sanitizer builds leaves them to Mesa.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libOSMesa.so\nleak:libgallium\nleak:libLLVM\nleak:libglapi.so\n";
}

namespace {
OSMesaContext context = nullptr;
std::vector<uint8_t> colour_buffer;
}  // namespace

Rgb Frame::At(int x, int y) const {
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2]};
}

bool OpenOffscreenGl(int width, int height) {
  CloseOffscreenGl();
  setenv("LP_NUM_THREADS", "0", 0);
  context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  if (context == nullptr) return false;
  colour_buffer.assign(static_cast<size_t>(width) * height * 4, 0);
  return OSMesaMakeCurrent(context, colour_buffer.data(), GL_UNSIGNED_BYTE, width, height);
}

void CloseOffscreenGl() {
  if (context == nullptr) return;
  OSMesaDestroyContext(context);
  context = nullptr;
}

// GL's rows run bottom-up; the visuals' run top-down.
Frame ReadFrame() {
  glFinish();
  GLint width = 0, height = 0;
  OSMesaGetIntegerv(OSMESA_WIDTH, &width);
  OSMesaGetIntegerv(OSMESA_HEIGHT, &height);
  Frame frame;
  frame.width = width;
  frame.height = height;
  std::vector<uint8_t> bottom_up(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  frame.rgba.resize(bottom_up.size());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::copy(bottom_up.begin() + (height - 1 - y) * row, bottom_up.begin() + (height - y) * row,
              frame.rgba.begin() + y * row);
  }
  return frame;
}

// Opaque, as on screen: the passes' blends leave the alpha channel uneven.
bool SaveFrame(const Frame& frame, const char* path) {
  std::vector<uint8_t> opaque = frame.rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  return WritePng(path, frame.width, frame.height, opaque.data());
}
