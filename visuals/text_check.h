// A user's boot or end text: UTF-8 checked against the font's characters and
// the layout's room, and compiled to the font's codes the text drawing reads.
// Main thread (the user-file offers); depends on the font's code table.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum UserTextKind { TEXT_BOOT = 0, TEXT_END = 1 };

// The room each text has. Boot lines go down the console from 15U, 8U apart;
// 20 fit above the sizing gadget in the flattest window (21:9, H = 180U), and
// 96 characters between the borders of any (the window is 400U wide). The end
// text is a block centred in the window, 8 lines at most.
constexpr int BOOT_TEXT_MAX_LINES = 20;
constexpr int END_TEXT_MAX_LINES = 8;
constexpr int TEXT_MAX_COLUMNS = 96;
// A compiled text: a carriage return and at most TEXT_MAX_COLUMNS codes per
// line, and the closing zero.
constexpr size_t USER_TEXT_CAPACITY = BOOT_TEXT_MAX_LINES * (TEXT_MAX_COLUMNS + 1) + 1;

int TextMaxLines(UserTextKind kind);

// Compiles `size` bytes of UTF-8 (one line of the text per line of the file;
// a final line feed, '\r' before '\n' and a byte order mark are allowed) into
// `out` (USER_TEXT_CAPACITY bytes): a carriage return before each line, then
// the line's codes, then a zero. False with `error` set ("line 3: the font has
// no character 'é' (U+00E9)") for a character the font lacks, a control
// character, bytes that are not UTF-8, a line longer than TEXT_MAX_COLUMNS, or
// more lines than the text has room for.
bool CompileUserText(UserTextKind kind, const uint8_t* bytes, size_t size, char* out, char* error,
                     size_t error_size);
