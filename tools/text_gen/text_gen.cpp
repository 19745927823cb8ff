// Build-time tool: compiles the boot and end text sources into a C++ source
// that defines BOOT_TEXT and END_TEXT (assets/texts.h) as byte strings in the
// font's codes, and FONT_CODE_POINTS, the character each code stands for, by
// which the program checks a user's texts. Depends on tools/art.
#include <stdio.h>

#include <string>

#include "tools/art/art_files.h"
#include "tools/art/console_text.h"
#include "tools/art/glyph_sheet.h"

namespace {

// Octal escapes everywhere but plain printable ASCII: an octal escape stops
// after three digits, so a following digit cannot be swallowed.
std::string CLiteral(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && c != '"' && c != '\\' && c != '?') {
      out += c;
    } else {
      char escape[8];
      snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
  }
  return out + "\"";
}

bool CompileFile(const char* path, const GlyphSheet& sheet, std::string* bytes) {
  std::string source, error;
  if (!ReadTextFile(path, &source)) {
    fprintf(stderr, "%s: cannot read\n", path);
    return false;
  }
  if (!CompileConsoleText(source, sheet, bytes, &error)) {
    fprintf(stderr, "%s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: text_gen GLYPHS.txt BOOT.txt END.txt OUT.cpp\n");
    return 2;
  }
  std::string glyph_text, error, boot, end;
  GlyphSheet sheet;
  if (!ReadTextFile(argv[1], &glyph_text) || !ParseGlyphSheet(glyph_text, &sheet, &error)) {
    fprintf(stderr, "%s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  if (!CompileFile(argv[2], sheet, &boot) || !CompileFile(argv[3], sheet, &end)) return 1;

  std::string out;
  out += "// The intro's texts, compiled by text_gen from assets/text/; do not edit.\n";
  out += "#include \"assets/texts.h\"\n\n";
  out += "// " + std::to_string(boot.size()) + " bytes\n";
  out += "const char BOOT_TEXT[] = " + CLiteral(boot) + ";\n";
  out += "// " + std::to_string(end.size()) + " bytes\n";
  out += "const char END_TEXT[] = " + CLiteral(end) + ";\n";
  out += "// The character each code draws (0: none), as the glyph sheet names it.\n";
  out += "const unsigned int FONT_CODE_POINTS[256] = {";
  for (int code = 0; code < 256; ++code) {
    uint32_t point = 0;
    if (code >= 32 && code < 127) {
      point = static_cast<uint32_t>(code);
    } else if (const Glyph* glyph = FindGlyph(sheet, code); glyph != nullptr) {
      point = glyph->stands_for;
    }
    out += (code % 8 == 0 ? "\n   " : "") + std::string(" ") + std::to_string(point) + ",";
  }
  out += "\n};\n";
  if (!WriteTextFile(argv[4], out)) {
    fprintf(stderr, "%s: cannot write\n", argv[4]);
    return 1;
  }
  return 0;
}
