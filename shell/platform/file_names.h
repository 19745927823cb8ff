// Files by their UTF-8 names, the form in which the program holds every path:
// on Windows through the wide (UTF-16) calls, so that a name in any language
// and a path past MAX_PATH open; elsewhere as the names are. Any thread;
// win32/file_names.cpp over kernel32, user32 and the C run-time;
// core/file_names.cpp over the C library, core/message_box_utf8.cpp over
// MessageBoxA.
#pragma once

#include <stddef.h>
#include <stdio.h>

// fopen by a UTF-8 name. Null when the file cannot be opened; on Windows also
// when the name is not UTF-8.
FILE* OpenFileUtf8(const char* path, const char* mode);

// The running program's own file as a UTF-8 path, ended by a NUL. Returns its
// length, or 0 when the system does not tell it or it does not fit.
size_t ProgramFileUtf8(char* path, size_t capacity);

// MessageBoxA with no owner, for a UTF-8 text such as a message that names a
// file: on Windows shown through MessageBoxW, whose text is not cut down to
// the ANSI code page. Main thread.
int MessageBoxUtf8(const char* text, const char* caption, unsigned int type);

#ifdef _WIN32
#include <wchar.h>
#include "shell/platform/platform.h"

// UTF-16 as Windows gives it to UTF-8, ended by a NUL. False when it does not
// fit or is not valid UTF-16 (a lone surrogate).
bool WideToUtf8(const wchar_t* wide, char* out, size_t capacity);

// The attributes of the file a UTF-8 name names (GetFileAttributesExW), for
// telling a save from no change; false when it names none.
bool FileAttributesUtf8(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data);

// The process's whole command line (GetCommandLineW, the program's name
// first) in UTF-8, in storage that lasts the run; null when it cannot be
// converted. Main thread.
const char* CommandLineUtf8();
#endif
