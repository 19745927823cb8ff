// The readers of the hand-drawn sources: what they accept, and that a slip
// in the art fails with the line at fault instead of drawing wrong glyphs.
#include <gtest/gtest.h>

#include <string>

#include "tools/art/colour_art.h"
#include "tools/art/console_text.h"
#include "tools/art/glyph_sheet.h"

namespace {

// Feeds short literal sources to three parsers and compares the structures and errors they fill
// in. The glyph sheet comes first in the flow: the console text tests parse TWO_GLYPHS into a
// GlyphSheet and pass it to CompileConsoleText, so a change to this constant shifts expectations
// in both groups. The sheet and console refusals check only how the error begins, while the colour
// art refusals check just the return value.
const char TWO_GLYPHS[] =
    "; a comment\n"
    "@65 A\n"
    "#.......\n........\n........\n........\n........\n........\n........\n.......#\n"
    "\n"
    "@128 \xe2\x96\x88\n"  // U+2588 full block
    "########\n########\n########\n########\n########\n########\n########\n########\n";

// Glyph 65 has ink only in two opposite corners, so a reader that mirrors rows or turns the glyph
// upside down swaps 0x80 and 0x01.
TEST(GlyphSheet, ReadsRowsLeftCellAsTopBitAndTheCharactersGlyphsStandFor) {
  GlyphSheet sheet;
  std::string error;
  ASSERT_TRUE(ParseGlyphSheet(TWO_GLYPHS, &sheet, &error)) << error;
  ASSERT_EQ(sheet.glyphs.size(), 2u);
  const Glyph* a = FindGlyph(sheet, 65);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->rows[0], 0x80);
  EXPECT_EQ(a->rows[7], 0x01);
  EXPECT_EQ(CodeForCodePoint(sheet, 0x2588), 128);
  // No glyph for 'q' exists in this sheet, so an ASCII answer is no promise that FindGlyph will
  // succeed.
  EXPECT_EQ(CodeForCodePoint(sheet, 'q'), 'q');  // ASCII stands for itself
  EXPECT_EQ(CodeForCodePoint(sheet, 0x2591), -1);
  EXPECT_EQ(FindGlyph(sheet, 66), nullptr);
}

TEST(GlyphSheet, RefusesSlipsWithTheirLine) {
  // Each row takes 9 bytes with its line feed, so substr(0, 9 * n) keeps n whole rows.
  const std::string rows = "........\n........\n........\n........\n........\n........\n........\n........\n";
  struct Case {
    std::string text;
    const char* line;
  };
  const Case cases[] = {
      {"@65 A\n" + rows.substr(0, 9 * 7) + ".......\n", "line 9:"},  // a row of seven cells
      {"@65 A\n" + rows.substr(0, 9 * 3) + "...o....\n" + rows.substr(0, 9 * 4), "line 5:"},
      {"@65 A\n" + rows.substr(0, 9 * 5), "line 6:"},  // the file ends inside the glyph
      {"@65 B\n" + rows, "line 1:"},  // names another character
      {"@256\n" + rows, "line 1:"},
      {"@\n" + rows, "line 1:"},
      {"@200 A\n" + rows, "line 1:"},  // only code 65 may stand for 'A'
      {"@65 A\n" + rows + "@65 A\n" + rows, "line 10:"},
      {"@128 \xe2\x96\x88\n" + rows + "@129 \xe2\x96\x88\n" + rows, "line 10:"},
      {"@128 \xe2\x96\n" + rows, "line 1:"},  // cut-off UTF-8
      {"65 A\n" + rows, "line 1:"},
  };
  for (const Case& c : cases) {
    GlyphSheet sheet;
    std::string error;
    EXPECT_FALSE(ParseGlyphSheet(c.text, &sheet, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
  }
}

TEST(GlyphSheet, TheFontSourceReadsCleanly) {
  std::string text;
  FILE* file = fopen(SNOWFIELD_ASSETS_DIR "/font/glyphs.txt", "rb");
  ASSERT_NE(file, nullptr);
  char chunk[4096];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  fclose(file);
  GlyphSheet sheet;
  std::string error;
  EXPECT_TRUE(ParseGlyphSheet(text, &sheet, &error)) << error;
  EXPECT_NE(FindGlyph(sheet, 127), nullptr);
  EXPECT_NE(FindGlyph(sheet, 169), nullptr);
}

TEST(ConsoleText, EveryLineStartsWithACarriageReturn) {
  GlyphSheet sheet;
  std::string error, bytes;
  ASSERT_TRUE(ParseGlyphSheet(TWO_GLYPHS, &sheet, &error)) << error;
  struct Case {
    std::string source;
    std::string bytes;
  };
  // The final line feed ends a line and opens none. The second source is thus the four lines "a",
  // "", "b" and "", giving "\ra", "\r", "\rb" and "\r".
  const Case cases[] = {
      {"all noise\n", "\rall noise"},
      {"a\n\nb\n\n", "\ra\r\rb\r"},  // the empty last line ends the text with one
      {"\xe2\x96\x88 \xe2\x96\x88\n", "\r\x80 \x80"},
  };
  for (const Case& c : cases) {
    // One bytes string serves all the cases, so each call has to replace what the last one left.
    ASSERT_TRUE(CompileConsoleText(c.source, sheet, &bytes, &error)) << error;
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST(ConsoleText, RefusesWhatTheFontCannotDraw) {
  GlyphSheet sheet;
  std::string error, bytes;
  ASSERT_TRUE(ParseGlyphSheet(TWO_GLYPHS, &sheet, &error)) << error;
  struct Case {
    const char* source;
    const char* line;
  };
  // A lone 0xa9 is no complete UTF-8 sequence. A missing final line feed is reported by words
  // instead of a number, even for an empty source.
  const Case cases[] = {
      {"ok\n\xe2\x96\x91\n", "line 2:"},  // U+2591 has no glyph here
      {"tab\there\n", "line 1:"},
      {"crlf\r\n", "line 1:"},
      {"latin-1 \xa9\n", "line 1:"},
      {"no line feed", "the last line"},
      {"", "the last line"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CompileConsoleText(c.source, sheet, &bytes, &error)) << c.source;
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
  }
}

TEST(ColourArt, ReadsPaletteAndRowsAndRefusesRaggedOrUnknown) {
  RgbPicture picture;
  std::string error;
  ASSERT_TRUE(ParseColourArt("; badge\n= r 200 10 20\n.r\nr.\n", &picture, &error)) << error;
  ASSERT_EQ(picture.width, 2);
  ASSERT_EQ(picture.height, 2);
  // Three bytes a pixel, top row first: (x, y) starts at (y * width + x) * 3, so (1, 0) is at 3
  // and (0, 1) at 6. The dot is black without a palette line.
  EXPECT_EQ(picture.rgb[0], 0);
  EXPECT_EQ(picture.rgb[3], 200);  // (1, 0) red
  EXPECT_EQ(picture.rgb[4], 10);
  EXPECT_EQ(picture.rgb[6], 200);  // (0, 1)

  const char* const bad[] = {
      "= r 200 10 20\n.r\nr\n",  // ragged
      "= r 200 10 20\n.q\n",  // q not in the palette
      "= r 300 10 20\n.r\n",  // out of range
      ".r\n= r 200 10 20\n",  // palette after rows
      "; nothing\n",
  };
  for (const char* text : bad) EXPECT_FALSE(ParseColourArt(text, &picture, &error)) << text;
}

}  // namespace
