// GL names that the program uses beyond OpenGL 1.1's own header: the BGR
// upload order of GL_EXT_bgra, which every driver we run on offers.
#pragma once

#include "shell/platform/platform.h"

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif
