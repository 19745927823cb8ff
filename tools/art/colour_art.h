// Small colour pictures drawn as text (assets/font/badge.txt): palette lines
// "= <letter> <red> <green> <blue>", then rows of letters, '.' for black;
// ';' starts a comment line. Build-time tools, one thread.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>

#include "tools/art/dib_writer.h"

// Fills picture with the rows' size and colours, or returns false with a
// message naming the line at fault.
bool ParseColourArt(std::string_view text, RgbPicture* picture, std::string* error);
