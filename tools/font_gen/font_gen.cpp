// Build-time tool: draws the 256 x 256 font texture from the glyph sheet and
// the badge picture and writes it as a 24-bit BMP. Layout: 16 x 16 glyph
// cells in the upper-left 128 x 128 texels (code c at column c mod 16, row
// c div 16 from the top), the badge at columns 128..143 of the top 16 rows,
// the title label at columns 192..255 of the top 8 rows, and the bottom row
// alternating 0 and 128 for the scan-line pass. Depends on tools/art.
#include <stdio.h>

#include <string>

#include "tools/art/art_files.h"
#include "tools/art/colour_art.h"
#include "tools/art/dib_writer.h"
#include "tools/art/glyph_sheet.h"

namespace {

constexpr int32_t TEXTURE_SIZE = 256;
constexpr int32_t BADGE_X = 128;
constexpr int32_t BADGE_SIZE = 16;
constexpr int32_t LABEL_X = 192;
constexpr int32_t LABEL_WIDTH = 64;
constexpr int32_t LABEL_HEIGHT = 8;
// The label is set in the intro's own font, seven texels a letter (its
// letters keep their eighth column clear), nine letters in 64 texels.
constexpr char LABEL_TEXT[] = "snowfield";
constexpr int32_t LABEL_ADVANCE = 7;
// Ice blue fading from near white at the top; added over the violet title
// ground, it stays bright.
constexpr uint8_t LABEL_TOP[3] = {235, 248, 255};
constexpr uint8_t LABEL_BOTTOM[3] = {90, 170, 255};
constexpr uint8_t SCANLINE_BRIGHT = 128;

void DrawGlyph(RgbPicture* picture, const Glyph& glyph, int32_t left, int32_t top, const uint8_t* rgb_by_row,
               int32_t width) {
  for (int32_t y = 0; y < GLYPH_CELLS; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if ((glyph.rows[y] & (0x80 >> x)) == 0) continue;
      const uint8_t* rgb = rgb_by_row + y * 3;
      SetPixel(picture, left + x, top + y, rgb[0], rgb[1], rgb[2]);
    }
  }
}

bool DrawLabel(RgbPicture* picture, const GlyphSheet& sheet) {
  uint8_t rgb_by_row[LABEL_HEIGHT * 3];
  for (int32_t y = 0; y < LABEL_HEIGHT; ++y) {
    for (int32_t channel = 0; channel < 3; ++channel) {
      const int32_t top = LABEL_TOP[channel];
      const int32_t bottom = LABEL_BOTTOM[channel];
      rgb_by_row[y * 3 + channel] = static_cast<uint8_t>(top + (bottom - top) * y / (LABEL_HEIGHT - 1));
    }
  }
  const int32_t letters = static_cast<int32_t>(sizeof LABEL_TEXT) - 1;
  const int32_t left = LABEL_X + (LABEL_WIDTH - letters * LABEL_ADVANCE) / 2;
  for (int32_t i = 0; i < letters; ++i) {
    const Glyph* glyph = FindGlyph(sheet, static_cast<unsigned char>(LABEL_TEXT[i]));
    if (glyph == nullptr) return false;
    DrawGlyph(picture, *glyph, left + i * LABEL_ADVANCE, 0, rgb_by_row, LABEL_ADVANCE);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: font_gen GLYPHS.txt BADGE.txt OUT.bmp\n");
    return 2;
  }
  std::string glyph_text, badge_text, error;
  GlyphSheet sheet;
  RgbPicture badge;
  if (!ReadTextFile(argv[1], &glyph_text) || !ParseGlyphSheet(glyph_text, &sheet, &error)) {
    fprintf(stderr, "%s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  if (!ReadTextFile(argv[2], &badge_text) || !ParseColourArt(badge_text, &badge, &error)) {
    fprintf(stderr, "%s: %s\n", argv[2], error.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  if (badge.width != BADGE_SIZE || badge.height != BADGE_SIZE) {
    fprintf(stderr, "%s: the badge is 16 x 16\n", argv[2]);
    return 1;
  }

  RgbPicture picture = MakeBlackPicture(TEXTURE_SIZE, TEXTURE_SIZE);
  uint8_t white_rows[GLYPH_CELLS * 3];
  for (uint8_t& channel : white_rows) channel = 255;
  for (const Glyph& glyph : sheet.glyphs) {
    DrawGlyph(&picture, glyph, (glyph.code % 16) * GLYPH_CELLS, (glyph.code / 16) * GLYPH_CELLS, white_rows,
              GLYPH_CELLS);
  }
  for (int32_t y = 0; y < BADGE_SIZE; ++y) {
    for (int32_t x = 0; x < BADGE_SIZE; ++x) {
      const uint8_t* rgb = badge.rgb.data() + (y * BADGE_SIZE + x) * 3;
      SetPixel(&picture, BADGE_X + x, y, rgb[0], rgb[1], rgb[2]);
    }
  }
  if (!DrawLabel(&picture, sheet)) {
    fprintf(stderr, "%s: the label's letters need glyphs\n", argv[1]);
    return 1;
  }
  for (int32_t x = 1; x < TEXTURE_SIZE; x += 2) {
    SetPixel(&picture, x, TEXTURE_SIZE - 1, SCANLINE_BRIGHT, SCANLINE_BRIGHT, SCANLINE_BRIGHT);
  }

  if (!WriteWholeFile(argv[3], EncodeBmp24(picture))) {
    fprintf(stderr, "%s: cannot write\n", argv[3]);
    return 1;
  }
  return 0;
}
