// The GL 1.1 and GLU calls the program makes, as functions of its own that go
// on to the system's through pointers taken when the first GL context is
// made: GL's through SDL, which loads libGL for its window, GLU's from
// libGLU.so.1 by dlopen. Main thread; depends on SDL2 and dlopen.
//
// So the program starts on a machine without either library, and says which
// one is missing, on stderr and in its box, instead of the loader refusing
// it. A call the program newly makes fails to link until it is listed here.
#include <dlfcn.h>
#include <stdio.h>

#include "shell/platform/sdl/sdl_video.h"

// (return type, name, parameters, arguments) of each call.
#define SNOWFIELD_GL_CALLS(X) \
  X(void, glBegin, (GLenum mode), (mode)) \
  X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
  X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
  X(void, glClear, (GLbitfield mask), (mask)) \
  X(void, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha)) \
  X(void, glClearDepth, (GLclampd depth), (depth)) \
  X(void, glColor3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue)) \
  X(void, glColor3fv, (const GLfloat *v), (v)) \
  X(void, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
  X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid *ptr), (size, type, stride, ptr)) \
  X(void, glCullFace, (GLenum mode), (mode)) \
  X(void, glDepthMask, (GLboolean flag), (flag)) \
  X(void, glDisable, (GLenum cap), (cap)) \
  X(void, glDisableClientState, (GLenum cap), (cap)) \
  X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
  X(void, glEnable, (GLenum cap), (cap)) \
  X(void, glEnableClientState, (GLenum cap), (cap)) \
  X(void, glEnd, (void), ()) \
  X(void, glFogf, (GLenum pname, GLfloat param), (pname, param)) \
  X(void, glFogfv, (GLenum pname, const GLfloat *params), (pname, params)) \
  X(void, glFogi, (GLenum pname, GLint param), (pname, param)) \
  X(void, glHint, (GLenum target, GLenum mode), (target, mode)) \
  X(void, glLoadIdentity, (void), ()) \
  X(void, glMatrixMode, (GLenum mode), (mode)) \
  X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
  X(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode)) \
  X(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
  X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid *ptr), (size, type, stride, ptr)) \
  X(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid *pixels), (target, level, internalFormat, width, height, border, format, type, pixels)) \
  X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
  X(void, glTranslated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z)) \
  X(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
  X(void, glVertex2i, (GLint x, GLint y), (x, y)) \
  X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid *ptr), (size, type, stride, ptr)) \
  X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
  /* end */

#define SNOWFIELD_GLU_CALLS(X) \
  X(GLint, gluBuild2DMipmaps, (GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format, GLenum type, const void *data), (target, internalFormat, width, height, format, type, data)) \
  X(void, gluOrtho2D, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top), (left, right, bottom, top)) \
  X(void, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar), (fovy, aspect, zNear, zFar)) \
  /* end */

namespace {

struct GlCalls {
#define SNOWFIELD_GL_SLOT(type, name, parameters, arguments) decltype(&::name) name;
  SNOWFIELD_GL_CALLS(SNOWFIELD_GL_SLOT)
  SNOWFIELD_GLU_CALLS(SNOWFIELD_GL_SLOT)
#undef SNOWFIELD_GL_SLOT
};

GlCalls gl_calls = {};
bool gl_calls_loaded = false;

constexpr char GLU_LIBRARY[] = "libGLU.so.1";

}  // namespace

extern "C" {
#define SNOWFIELD_GL_FORWARD(type, name, parameters, arguments) \
  type name parameters { return gl_calls.name arguments; }
SNOWFIELD_GL_CALLS(SNOWFIELD_GL_FORWARD)
SNOWFIELD_GLU_CALLS(SNOWFIELD_GL_FORWARD)
#undef SNOWFIELD_GL_FORWARD
}

bool LoadGlCalls() {
  if (gl_calls_loaded) return true;
  GlCalls calls = {};
  bool whole = true;
#define SNOWFIELD_GL_TAKE(type, name, parameters, arguments)                            \
  calls.name = reinterpret_cast<decltype(calls.name)>(SDL_GL_GetProcAddress(#name));    \
  if (calls.name == nullptr) {                                                          \
    fprintf(stderr, "snowfield: the GL library has no %s: %s\n", #name, SDL_GetError()); \
    whole = false;                                                                      \
  }
  SNOWFIELD_GL_CALLS(SNOWFIELD_GL_TAKE)
#undef SNOWFIELD_GL_TAKE
  // Kept loaded for the life of the process, as a linked library would be.
  void* glu = dlopen(GLU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (glu == nullptr) {
    fprintf(stderr, "snowfield: %s cannot be loaded: %s\nsnowfield: it comes from the package libglu1-mesa (Debian 12)\n",
            GLU_LIBRARY, dlerror());
    return false;
  }
#define SNOWFIELD_GLU_TAKE(type, name, parameters, arguments)            \
  calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(glu, #name)); \
  if (calls.name == nullptr) {                                           \
    fprintf(stderr, "snowfield: %s has no %s\n", GLU_LIBRARY, #name);   \
    whole = false;                                                       \
  }
  SNOWFIELD_GLU_CALLS(SNOWFIELD_GLU_TAKE)
#undef SNOWFIELD_GLU_TAKE
  if (!whole) return false;
  gl_calls = calls;
  gl_calls_loaded = true;
  return true;
}
