// The intro's texts from its string table: boot console and end text.
// Carriage return (13) ends a line; both texts begin with one. And the
// character each of the font's 256 codes draws, 0 where none.
#pragma once

extern const char BOOT_TEXT[];
extern const char END_TEXT[];
extern const unsigned int FONT_CODE_POINTS[256];
