// The intro's texts from its string table: boot console and end text.
// Carriage return (13) ends a line; both texts begin with one.
#pragma once

extern const char BOOT_TEXT[];
extern const char END_TEXT[];
