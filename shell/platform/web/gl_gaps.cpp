// The GL 1.1 pieces that the browser's fixed-function emulation leaves out,
// written over what it does have: texture names chosen by the program, BGR
// and legacy-count texture formats (WebGL takes only matching format and
// internal format), integer vertex arrays (WebGL has no 32-bit integer
// attributes), outlined polygons (the emulation ignores glPolygonMode),
// glClearDepth and gluBuild2DMipmaps. Main thread, GL context current.
#define SNOWFIELD_WEB_GL_IMPLEMENTATION
#include "shell/platform/web/web_gl.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// WebGL's own call for the depth clear value (the emulation does not
// declare it in the desktop header).
extern "C" void glClearDepthf(GLclampf depth);

namespace {

constexpr GLenum BGR_FORMAT = 0x80E0;  // GL_BGR_EXT
constexpr GLenum BGRA_FORMAT = 0x80E1;  // GL_BGRA_EXT
constexpr int MAX_TEXTURE_NAMES = 64;

struct TextureName {
  GLuint program_name;
  GLuint context_name;
};

struct VertexArray {
  GLint size;
  GLenum type;
  GLsizei stride;
  const void* pointer;
  bool converted;  // the emulation is handed float copies made at each draw
};

struct ImmediateQuads {
  bool buffering;  // a glBegin whose vertices wait for glEnd
  GLenum mode;
  int count;
  GLint* vertices;  // x, y pairs
  int capacity;
};

// One state record for the current context, zeroed when it goes away.
struct GapState {
  TextureName textures[MAX_TEXTURE_NAMES];
  int texture_count;
  GLint unpack_alignment;
  VertexArray vertex_array;
  float* converted_vertices;
  int converted_capacity;  // floats
  GLenum front_mode;
  GLenum back_mode;
  ImmediateQuads immediate;
};

GapState gaps = {{}, 0, 4, {}, nullptr, 0, GL_FILL, GL_FILL, {}};

GLuint ContextTextureName(GLuint program_name) {
  for (int i = 0; i < gaps.texture_count; ++i) {
    if (gaps.textures[i].program_name == program_name) return gaps.textures[i].context_name;
  }
  if (gaps.texture_count == MAX_TEXTURE_NAMES) return 0;
  GLuint context_name = 0;
  glGenTextures(1, &context_name);
  gaps.textures[gaps.texture_count++] = {program_name, context_name};
  return context_name;
}

// --- texture formats ---------------------------------------------------------

// Components per pixel of a client format, or 0 for one this layer does not read.
int FormatComponents(GLenum format) {
  switch (format) {
    case GL_LUMINANCE:
    case GL_ALPHA:
    case GL_RED:
      return 1;
    case GL_LUMINANCE_ALPHA:
      return 2;
    case GL_RGB:
    case BGR_FORMAT:
      return 3;
    case GL_RGBA:
    case BGRA_FORMAT:
      return 4;
    default:
      return 0;
  }
}

// The base format WebGL stores for an internal format, legacy counts included.
GLenum BaseFormat(GLint internal_format) {
  switch (internal_format) {
    case 1:
    case GL_LUMINANCE:
      return GL_LUMINANCE;
    case 2:
    case GL_LUMINANCE_ALPHA:
      return GL_LUMINANCE_ALPHA;
    case 3:
    case GL_RGB:
      return GL_RGB;
    case 4:
    case GL_RGBA:
      return GL_RGBA;
    case GL_ALPHA:
      return GL_ALPHA;
    default:
      return 0;
  }
}

void ReadRgba(const uint8_t* pixel, GLenum format, uint8_t rgba[4]) {
  switch (format) {
    case GL_LUMINANCE:
    case GL_RED:
      rgba[0] = rgba[1] = rgba[2] = pixel[0];
      rgba[3] = 255;
      break;
    case GL_ALPHA:
      rgba[0] = rgba[1] = rgba[2] = 0;
      rgba[3] = pixel[0];
      break;
    case GL_LUMINANCE_ALPHA:
      rgba[0] = rgba[1] = rgba[2] = pixel[0];
      rgba[3] = pixel[1];
      break;
    case GL_RGB:
      rgba[0] = pixel[0], rgba[1] = pixel[1], rgba[2] = pixel[2], rgba[3] = 255;
      break;
    case BGR_FORMAT:
      rgba[0] = pixel[2], rgba[1] = pixel[1], rgba[2] = pixel[0], rgba[3] = 255;
      break;
    case GL_RGBA:
      memcpy(rgba, pixel, 4);
      break;
    default:  // BGRA
      rgba[0] = pixel[2], rgba[1] = pixel[1], rgba[2] = pixel[0], rgba[3] = pixel[3];
      break;
  }
}

void WriteBase(const uint8_t rgba[4], GLenum base, uint8_t* out) {
  switch (base) {
    case GL_LUMINANCE:
      out[0] = rgba[0];
      break;
    case GL_ALPHA:
      out[0] = rgba[3];
      break;
    case GL_LUMINANCE_ALPHA:
      out[0] = rgba[0], out[1] = rgba[3];
      break;
    case GL_RGB:
      memcpy(out, rgba, 3);
      break;
    default:
      memcpy(out, rgba, 4);
      break;
  }
}

int RowBytes(int width, int components, int alignment) {
  int bytes = width * components;
  return (bytes + alignment - 1) / alignment * alignment;
}

// Client pixels (rows padded to the unpack alignment) as tight RGBA; null
// without memory. The caller frees it.
uint8_t* ToRgba(const void* pixels, int width, int height, GLenum format) {
  uint8_t* rgba = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * height * 4));
  if (rgba == nullptr) return nullptr;
  int components = FormatComponents(format);
  int row_bytes = RowBytes(width, components, gaps.unpack_alignment);
  const uint8_t* source = static_cast<const uint8_t*>(pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      ReadRgba(source + y * row_bytes + x * components, format, rgba + (y * width + x) * 4);
    }
  }
  return rgba;
}

// Uploads tight RGBA as one level in the base format WebGL stores.
void UploadRgba(GLenum target, GLint level, GLenum base, int width, int height,
                const uint8_t* rgba) {
  int components = FormatComponents(base);
  uint8_t* packed = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * height * components));
  if (packed == nullptr) return;
  for (int i = 0; i < width * height; ++i) WriteBase(rgba + i * 4, base, packed + i * components);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(target, level, static_cast<GLint>(base), width, height, 0, base, GL_UNSIGNED_BYTE,
               packed);
  glPixelStorei(GL_UNPACK_ALIGNMENT, gaps.unpack_alignment);
  free(packed);
}

// The power of two nearest to `size` on a log scale (ties go up), at most `limit`.
int NearestPowerOfTwo(int size, int limit) {
  int lower = 1;
  while (lower * 2 <= size) lower *= 2;
  int chosen = (size - lower) * 2 >= lower ? lower * 2 : lower;
  if (size == lower) chosen = lower;
  while (chosen > limit && chosen > 1) chosen /= 2;
  return chosen;
}

// Box-filtered resize of tight RGBA: each output texel averages the source
// area it covers (point-sampled where the source is smaller).
void ResizeRgba(const uint8_t* source, int width, int height, uint8_t* out, int out_width,
                int out_height) {
  for (int y = 0; y < out_height; ++y) {
    int y0 = y * height / out_height;
    int y1 = (y + 1) * height / out_height;
    if (y1 <= y0) y1 = y0 + 1;
    for (int x = 0; x < out_width; ++x) {
      int x0 = x * width / out_width;
      int x1 = (x + 1) * width / out_width;
      if (x1 <= x0) x1 = x0 + 1;
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int sy = y0; sy < y1; ++sy) {
          for (int sx = x0; sx < x1; ++sx) sum += source[(sy * width + sx) * 4 + c];
        }
        int area = (y1 - y0) * (x1 - x0);
        out[(y * out_width + x) * 4 + c] = static_cast<uint8_t>((sum + area / 2) / area);
      }
    }
  }
}

// --- vertex arrays and outlines ---------------------------------------------

bool AttributeTypeSupported(GLenum type) {
  return type == GL_FLOAT || type == GL_SHORT || type == GL_BYTE || type == GL_UNSIGNED_BYTE ||
         type == GL_UNSIGNED_SHORT;
}

int TypeBytes(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
      return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
      return 2;
    case GL_DOUBLE:
      return 8;
    default:
      return 4;
  }
}

// Vertex `index` of the program's vertex array as x, y, z, w.
void ReadVertex(int index, float out[4]) {
  const VertexArray& array = gaps.vertex_array;
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  int stride = array.stride != 0 ? array.stride : array.size * TypeBytes(array.type);
  const uint8_t* vertex = static_cast<const uint8_t*>(array.pointer) + static_cast<ptrdiff_t>(index) * stride;
  for (int c = 0; c < array.size && c < 4; ++c) {
    const uint8_t* field = vertex + c * TypeBytes(array.type);
    switch (array.type) {
      case GL_INT: {
        GLint value;
        memcpy(&value, field, sizeof(value));
        out[c] = static_cast<float>(value);
        break;
      }
      case GL_DOUBLE: {
        double value;
        memcpy(&value, field, sizeof(value));
        out[c] = static_cast<float>(value);
        break;
      }
      case GL_SHORT: {
        GLshort value;
        memcpy(&value, field, sizeof(value));
        out[c] = value;
        break;
      }
      case GL_BYTE:
        out[c] = static_cast<GLbyte>(*field);
        break;
      case GL_UNSIGNED_BYTE:
        out[c] = *field;
        break;
      case GL_UNSIGNED_SHORT: {
        GLushort value;
        memcpy(&value, field, sizeof(value));
        out[c] = value;
        break;
      }
      default:
        memcpy(&out[c], field, sizeof(float));
        break;
    }
  }
}

// Float copies of vertices first .. first + count - 1, at their own indices,
// handed to the emulation as the vertex array. False without memory.
bool ConvertVertices(GLint first, GLsizei count) {
  const VertexArray& array = gaps.vertex_array;
  int needed = (first + count) * array.size;
  if (needed > gaps.converted_capacity) {
    float* grown = static_cast<float*>(realloc(gaps.converted_vertices, sizeof(float) * needed));
    if (grown == nullptr) return false;
    gaps.converted_vertices = grown;
    gaps.converted_capacity = needed;
  }
  for (int i = first; i < first + count; ++i) {
    float vertex[4];
    ReadVertex(i, vertex);
    memcpy(gaps.converted_vertices + i * array.size, vertex, sizeof(float) * array.size);
  }
  glVertexPointer(array.size, GL_FLOAT, 0, gaps.converted_vertices);
  return true;
}

bool AnyOutlineMode() { return gaps.front_mode != GL_FILL || gaps.back_mode != GL_FILL; }

void MultiplyPoint(const float matrix[16], const float in[4], float out[4]) {
  for (int row = 0; row < 4; ++row) {
    out[row] = matrix[row] * in[0] + matrix[4 + row] * in[1] + matrix[8 + row] * in[2] +
               matrix[12 + row] * in[3];
  }
}

// Signed area of a polygon in normalised device coordinates (y up), so a
// counter-clockwise polygon on screen is positive.
float ScreenArea(const float (*points)[4], int count) {
  float modelview[16];
  float projection[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  float xy[8][2];
  for (int i = 0; i < count; ++i) {
    float eye[4];
    float clip[4];
    MultiplyPoint(modelview, points[i], eye);
    MultiplyPoint(projection, eye, clip);
    float w = clip[3] != 0.0f ? clip[3] : 1.0f;
    xy[i][0] = clip[0] / w;
    xy[i][1] = clip[1] / w;
  }
  float area = 0.0f;
  for (int i = 0; i < count; ++i) {
    int j = (i + 1) % count;
    area += xy[i][0] * xy[j][1] - xy[j][0] * xy[i][1];
  }
  return area * 0.5f;
}

// The polygon mode that applies to a face of this area, or 0 when culling
// drops it.
GLenum FaceMode(float area) {
  GLint front_face = GL_CCW;
  glGetIntegerv(GL_FRONT_FACE, &front_face);
  bool front = front_face == GL_CCW ? area > 0.0f : area < 0.0f;
  if (glIsEnabled(GL_CULL_FACE)) {
    GLint culled = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &culled);
    if (culled == GL_FRONT_AND_BACK || (culled == GL_FRONT) == front) return 0;
  }
  return front ? gaps.front_mode : gaps.back_mode;
}

GLenum OutlinePrimitive(GLenum face_mode) { return face_mode == GL_POINT ? GL_POINTS : GL_LINE_LOOP; }

int PolygonSides(GLenum mode) {
  if (mode == GL_QUADS) return 4;
  if (mode == GL_TRIANGLES) return 3;
  return 0;
}

// Quads or triangles drawn one by one, each in the mode its facing picks.
void DrawArraysInModes(GLenum mode, GLint first, GLsizei count, int sides) {
  for (int start = first; start + sides <= first + count; start += sides) {
    float points[4][4];
    for (int i = 0; i < sides; ++i) ReadVertex(start + i, points[i]);
    GLenum face_mode = FaceMode(ScreenArea(points, sides));
    if (face_mode == 0) continue;
    glDrawArrays(face_mode == GL_FILL ? mode : OutlinePrimitive(face_mode), start, sides);
  }
}

void ReplayImmediate(GLenum mode, const GLint* vertices, int count) {
  glBegin(mode);
  for (int i = 0; i < count; ++i) glVertex2i(vertices[2 * i], vertices[2 * i + 1]);
  glEnd();
}

}  // namespace

extern "C" {

void WebGlBindTexture(GLenum target, GLuint name) {
  glBindTexture(target, name == 0 ? 0 : ContextTextureName(name));
}

void WebGlPixelStorei(GLenum name, GLint value) {
  if (name == GL_UNPACK_ALIGNMENT && (value == 1 || value == 2 || value == 4 || value == 8)) {
    gaps.unpack_alignment = value;
  }
  glPixelStorei(name, value);
}

void WebGlTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                     GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) {
  GLenum base = BaseFormat(internal_format);
  bool convertible = type == GL_UNSIGNED_BYTE && FormatComponents(format) != 0 && base != 0 &&
                     border == 0 && width > 0 && height > 0;
  if (!convertible || pixels == nullptr ||
      (static_cast<GLint>(base) == static_cast<GLint>(format) && internal_format == static_cast<GLint>(format))) {
    // WebGL takes this call as it stands (or rejects it as GL would).
    glTexImage2D(target, level, base != 0 ? static_cast<GLint>(base) : internal_format, width,
                 height, border, base != 0 && pixels == nullptr ? base : format, type, pixels);
    return;
  }
  uint8_t* rgba = ToRgba(pixels, width, height, format);
  if (rgba == nullptr) return;
  UploadRgba(target, level, base, width, height, rgba);
  free(rgba);
}

void WebGlVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  gaps.vertex_array = {size, type, stride, pointer, !AttributeTypeSupported(type)};
  if (!gaps.vertex_array.converted) glVertexPointer(size, type, stride, pointer);
}

void WebGlDrawArrays(GLenum mode, GLint first, GLsizei count) {
  if (count <= 0 || first < 0) return;
  if (gaps.vertex_array.converted && !ConvertVertices(first, count)) return;
  int sides = PolygonSides(mode);
  if (sides != 0 && AnyOutlineMode() && gaps.vertex_array.pointer != nullptr) {
    DrawArraysInModes(mode, first, count, sides);
    return;
  }
  glDrawArrays(mode, first, count);
}

void WebGlPolygonMode(GLenum face, GLenum mode) {
  if (mode != GL_FILL && mode != GL_LINE && mode != GL_POINT) return;
  if (face == GL_FRONT || face == GL_FRONT_AND_BACK) gaps.front_mode = mode;
  if (face == GL_BACK || face == GL_FRONT_AND_BACK) gaps.back_mode = mode;
}

// Polygons between glBegin and glEnd are held back while an outline mode is
// on, so that each one can be drawn in the mode its facing picks. Only their
// vertices are held: the program sets colour and texture before glBegin.
void WebGlBegin(GLenum mode) {
  ImmediateQuads& immediate = gaps.immediate;
  immediate.buffering = PolygonSides(mode) != 0 && AnyOutlineMode();
  immediate.mode = mode;
  immediate.count = 0;
  if (!immediate.buffering) glBegin(mode);
}

void WebGlVertex2i(GLint x, GLint y) {
  ImmediateQuads& immediate = gaps.immediate;
  if (!immediate.buffering) {
    glVertex2i(x, y);
    return;
  }
  if (immediate.count == immediate.capacity) {
    int capacity = immediate.capacity == 0 ? 64 : immediate.capacity * 2;
    GLint* grown = static_cast<GLint*>(realloc(immediate.vertices, sizeof(GLint) * 2 * capacity));
    if (grown == nullptr) return;
    immediate.vertices = grown;
    immediate.capacity = capacity;
  }
  immediate.vertices[2 * immediate.count] = x;
  immediate.vertices[2 * immediate.count + 1] = y;
  ++immediate.count;
}

void WebGlEnd(void) {
  ImmediateQuads& immediate = gaps.immediate;
  if (!immediate.buffering) {
    glEnd();
    return;
  }
  immediate.buffering = false;
  int sides = PolygonSides(immediate.mode);
  for (int start = 0; start + sides <= immediate.count; start += sides) {
    float points[4][4];
    for (int i = 0; i < sides; ++i) {
      points[i][0] = static_cast<float>(immediate.vertices[2 * (start + i)]);
      points[i][1] = static_cast<float>(immediate.vertices[2 * (start + i) + 1]);
      points[i][2] = 0.0f;
      points[i][3] = 1.0f;
    }
    GLenum face_mode = FaceMode(ScreenArea(points, sides));
    if (face_mode == 0) continue;
    ReplayImmediate(face_mode == GL_FILL ? immediate.mode : OutlinePrimitive(face_mode),
                    immediate.vertices + 2 * start, sides);
  }
}

// WebGL knows only the mipmap hint; the others (fog, perspective, smoothing)
// are hints GL may ignore, and here they are.
void WebGlHint(GLenum target, GLenum mode) {
  if (target == GL_GENERATE_MIPMAP_HINT) glHint(target, mode);
}

void WebGlResetContextState(void) {
  free(gaps.converted_vertices);
  free(gaps.immediate.vertices);
  gaps = GapState{{}, 0, 4, {}, nullptr, 0, GL_FILL, GL_FILL, {}};
}

void glClearDepth(GLclampd depth) { glClearDepthf(static_cast<GLclampf>(depth)); }

GLint gluBuild2DMipmaps(GLenum target, GLint internal_format, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void* data) {
  if (width < 1 || height < 1) return GLU_INVALID_VALUE;
  GLenum base = BaseFormat(internal_format);
  if (type != GL_UNSIGNED_BYTE || FormatComponents(format) == 0 || base == 0) {
    return GLU_INVALID_ENUM;
  }
  if (data == nullptr) return GLU_INVALID_VALUE;
  GLint limit = 64;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  uint8_t* level = ToRgba(data, width, height, format);
  if (level == nullptr) return GLU_OUT_OF_MEMORY;
  // Scaled to powers of two first, as GLU does for any size.
  int level_width = NearestPowerOfTwo(width, limit);
  int level_height = NearestPowerOfTwo(height, limit);
  if (level_width != width || level_height != height) {
    uint8_t* scaled = static_cast<uint8_t*>(malloc(static_cast<size_t>(level_width) * level_height * 4));
    if (scaled == nullptr) {
      free(level);
      return GLU_OUT_OF_MEMORY;
    }
    ResizeRgba(level, width, height, scaled, level_width, level_height);
    free(level);
    level = scaled;
  }
  for (GLint index = 0;; ++index) {
    UploadRgba(target, index, base, level_width, level_height, level);
    if (level_width == 1 && level_height == 1) break;
    int next_width = level_width > 1 ? level_width / 2 : 1;
    int next_height = level_height > 1 ? level_height / 2 : 1;
    // Halving in place: each texel of the next level only reads texels of
    // this one at or after its own offset.
    ResizeRgba(level, level_width, level_height, level, next_width, next_height);
    level_width = next_width;
    level_height = next_height;
  }
  free(level);
  return 0;
}

}  // extern "C"
