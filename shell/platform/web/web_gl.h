// What the browser's fixed-function GL emulation (WebGL 1 underneath) lacks
// of the GL 1.1 the passes call: BGR textures and texture names the program
// picks itself, integer vertex arrays, outlined polygons, glClearDepth and
// gluBuild2DMipmaps, and hints WebGL has no use for. The program's calls reach gl_gaps.cpp under these
// names. Main thread, GL context current; included by platform.h only.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#ifdef __cplusplus
extern "C" {
#endif

void WebGlBindTexture(GLenum target, GLuint name);
void WebGlTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                     GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels);
void WebGlPixelStorei(GLenum name, GLint value);
void WebGlVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void WebGlDrawArrays(GLenum mode, GLint first, GLsizei count);
void WebGlPolygonMode(GLenum face, GLenum mode);
void WebGlBegin(GLenum mode);
void WebGlVertex2i(GLint x, GLint y);
void WebGlEnd(void);
void WebGlHint(GLenum target, GLenum mode);

// Forgets the texture names and the recorded state of a context that goes
// away; the next context starts as a new GL context does.
void WebGlResetContextState(void);

#ifdef __cplusplus
}
#endif

#ifndef SNOWFIELD_WEB_GL_IMPLEMENTATION
#define glBindTexture WebGlBindTexture
#define glTexImage2D WebGlTexImage2D
#define glPixelStorei WebGlPixelStorei
#define glVertexPointer WebGlVertexPointer
#define glDrawArrays WebGlDrawArrays
#define glPolygonMode WebGlPolygonMode
#define glBegin WebGlBegin
#define glVertex2i WebGlVertex2i
#define glEnd WebGlEnd
#define glHint WebGlHint
#endif
