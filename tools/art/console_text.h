// The intro's texts as written in assets/text/: UTF-8, one line of the text
// per line of the file. Compiled to the font's bytes, each line preceded by
// a carriage return (13), the line end the text layout reads; block and line
// characters become the codes the glyph sheet gives them. Build-time tools.
#pragma once

#include <string>
#include <string_view>

#include "tools/art/glyph_sheet.h"

// Fills bytes, or returns false with a message naming the line at fault:
// a character without a glyph, a control character, or a last line that
// does not end with a line feed.
bool CompileConsoleText(std::string_view source, const GlyphSheet& sheet, std::string* bytes, std::string* error);
