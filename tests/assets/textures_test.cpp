// The two textures as generated and as embedded: their fixed header, the
// font's layout (glyph grid, badge, label, scan-line row, black elsewhere)
// and the noise's grey levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string.h>

#include "assets/texts.h"
#include "tests/assets/asset_files.h"
#include "tools/art/glyph_sheet.h"

namespace {

constexpr int32_t SIZE = 256;
constexpr uint32_t PIXEL_BYTES = SIZE * SIZE * 3;

struct TextureCase {
  int32_t id;
  const char* file;
};

class TextureFiles : public ::testing::TestWithParam<TextureCase> {};

TEST_P(TextureFiles, FileAndTableCarryTheFixedHeader) {
  const std::vector<uint8_t> file = ReadGeneratedFile(GetParam().file);
  ASSERT_EQ(file.size(), 14u + 40u + PIXEL_BYTES);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(LittleU32(&file[2]), file.size());
  EXPECT_EQ(LittleU32(&file[10]), 54u);  // pixels right after the header: no colour table

  // The table holds the file without its 14-byte file header.
  const EmbeddedResource* entry = FindTableEntry(GetParam().id, 2);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->size, file.size() - 14);
  EXPECT_EQ(memcmp(entry->data, file.data() + 14, entry->size), 0);

  const uint8_t* info = entry->data;
  EXPECT_EQ(LittleU32(info + 0), 40u);  // biSize
  EXPECT_EQ(LittleU32(info + 4), 256u);  // biWidth
  EXPECT_EQ(LittleU32(info + 8), 256u);  // biHeight, positive: bottom-up
  EXPECT_EQ(LittleU16(info + 12), 1u);  // biPlanes
  EXPECT_EQ(LittleU16(info + 14), 24u);  // biBitCount
  EXPECT_EQ(LittleU32(info + 16), 0u);  // BI_RGB
  EXPECT_EQ(LittleU32(info + 20), PIXEL_BYTES);  // biSizeImage: we fill it in
  EXPECT_EQ(LittleU32(info + 24), 2834u);
  EXPECT_EQ(LittleU32(info + 28), 2834u);
  EXPECT_EQ(LittleU32(info + 32), 0u);  // biClrUsed
  EXPECT_EQ(LittleU32(info + 36), 0u);  // biClrImportant
}

INSTANTIATE_TEST_SUITE_P(FontAndNoise, TextureFiles,
                         ::testing::Values(TextureCase{259, "font.bmp"}, TextureCase{286, "noise.bmp"}));

// A texel of an embedded texture, y counted from the top of the picture.
struct Texel {
  uint8_t r, g, b;
  bool Black() const { return r == 0 && g == 0 && b == 0; }
};

Texel TexelAt(int32_t id, int32_t x, int32_t y) {
  const uint8_t* bits = FindTableEntry(id, 2)->data + 40;
  const uint8_t* bgr = bits + (static_cast<size_t>(SIZE - 1 - y) * SIZE + x) * 3;  // stored bottom-up
  return Texel{bgr[2], bgr[1], bgr[0]};
}

class FontTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FindTableEntry(259, 2), nullptr);
    std::string error;
    ASSERT_TRUE(ParseGlyphSheet(ReadAssetSource("font/glyphs.txt"), &sheet, &error)) << error;
  }

  static int32_t LitInCell(int32_t code) {
    int32_t lit = 0;
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) lit += !TexelAt(259, (code % 16) * 8 + x, (code / 16) * 8 + y).Black();
    }
    return lit;
  }

  GlyphSheet sheet;
};

TEST_F(FontTexture, EveryCellShowsItsGlyphInWhiteAndUndrawnCodesStayDark) {
  for (int32_t code = 0; code < 256; ++code) {
    const Glyph* glyph = FindGlyph(sheet, code);
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        const Texel texel = TexelAt(259, (code % 16) * 8 + x, (code / 16) * 8 + y);
        const bool lit = glyph != nullptr && (glyph->rows[y] & (0x80 >> x)) != 0;
        ASSERT_TRUE(lit ? (texel.r == 255 && texel.g == 255 && texel.b == 255) : texel.Black())
            << "code " << code << " cell texel " << x << "," << y;
      }
    }
  }
}

TEST_F(FontTexture, GlyphsSitUprightInTheirGridCells) {
  // Independent of the glyph sheet: '_' lights only the bottom row of its
  // cell (column 15, row 5), so a picture stored upside down shows here.
  for (int32_t x = 0; x < 8; ++x) {
    EXPECT_FALSE(TexelAt(259, 15 * 8 + x, 5 * 8 + 7).Black());
    EXPECT_TRUE(TexelAt(259, 15 * 8 + x, 5 * 8).Black());
  }
  // 'A' is column 1, row 4: its apex is narrower than its crossbar.
  int32_t apex = 0, bar = 0;
  for (int32_t x = 0; x < 8; ++x) {
    apex += !TexelAt(259, 8 + x, 32).Black();
    bar += !TexelAt(259, 8 + x, 36).Black();
  }
  EXPECT_GT(apex, 0);
  EXPECT_GT(bar, apex);
}

TEST_F(FontTexture, CodesTheTextsAndOverlayNeedAreDrawn) {
  for (int32_t code = 33; code < 127; ++code) EXPECT_GT(LitInCell(code), 0) << "code " << code;
  EXPECT_EQ(LitInCell(32), 0);
  EXPECT_GT(LitInCell(169), 0);  // the copyright sign, column 9 row 10
  for (const char c : std::string(BOOT_TEXT)) {
    const uint8_t code = static_cast<uint8_t>(c);
    if (code > 127) {
      EXPECT_GT(LitInCell(code), 0) << "logo piece " << int(code);
    }
  }
  EXPECT_EQ(LitInCell(128), 64);  // the full block joins its neighbours
}

TEST_F(FontTexture, Code127IsAPatternedBlockWithNoGapRowOrColumn) {
  EXPECT_GE(LitInCell(127), 32);
  for (int32_t i = 0; i < 8; ++i) {
    int32_t in_row = 0, in_column = 0;
    for (int32_t j = 0; j < 8; ++j) {
      in_row += !TexelAt(259, 15 * 8 + j, 7 * 8 + i).Black();
      in_column += !TexelAt(259, 15 * 8 + i, 7 * 8 + j).Black();
    }
    EXPECT_GT(in_row, 0);
    EXPECT_GT(in_column, 0);
  }
}

struct Region {
  int32_t left, top, right, bottom;  // right and bottom exclusive
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

constexpr Region GLYPH_GRID{0, 0, 128, 128};
constexpr Region BADGE{128, 0, 144, 16};
constexpr Region LABEL{192, 0, 256, 8};
constexpr Region SCANLINE_ROW{0, 255, 256, 256};

TEST_F(FontTexture, BadgeAndLabelAreColouredPicturesInsideTheirAreas) {
  for (const Region& region : {BADGE, LABEL}) {
    int32_t lit = 0, coloured = 0, leftmost = region.right, rightmost = region.left;
    for (int32_t y = region.top; y < region.bottom; ++y) {
      for (int32_t x = region.left; x < region.right; ++x) {
        const Texel texel = TexelAt(259, x, y);
        if (texel.Black()) continue;
        ++lit;
        coloured += texel.r != texel.g || texel.g != texel.b;
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
      }
    }
    EXPECT_GT(lit, 16) << "region at x " << region.left;
    EXPECT_GT(coloured, lit / 2) << "region at x " << region.left;
    // Spread across the area, not a dot in one corner.
    EXPECT_LT(leftmost, region.left + 4);
    EXPECT_GT(rightmost, region.right - 5);
  }
}

TEST_F(FontTexture, OutsideItsPiecesTheTextureIsBlack) {
  for (int32_t y = 0; y < SIZE; ++y) {
    for (int32_t x = 0; x < SIZE; ++x) {
      if (GLYPH_GRID.Contains(x, y) || BADGE.Contains(x, y) || LABEL.Contains(x, y) || SCANLINE_ROW.Contains(x, y)) {
        continue;
      }
      ASSERT_TRUE(TexelAt(259, x, y).Black()) << x << "," << y;
    }
  }
}

TEST_F(FontTexture, BottomRowAlternatesDarkAndHalfBright) {
  for (int32_t x = 0; x < SIZE; ++x) {
    const Texel texel = TexelAt(259, x, SIZE - 1);
    const uint8_t expected = x % 2 == 0 ? 0 : 128;
    ASSERT_EQ(texel.r, expected) << x;
    ASSERT_EQ(texel.g, expected) << x;
    ASSERT_EQ(texel.b, expected) << x;
  }
}

TEST(NoiseTexture, GreyLevelsScatteredOverTheWholeImage) {
  ASSERT_NE(FindTableEntry(286, 2), nullptr);
  std::set<uint8_t> levels;
  int64_t sum = 0;
  int32_t changes = 0;
  for (int32_t y = 0; y < SIZE; ++y) {
    for (int32_t x = 0; x < SIZE; ++x) {
      const Texel texel = TexelAt(286, x, y);
      ASSERT_EQ(texel.r, texel.g);
      ASSERT_EQ(texel.g, texel.b);
      levels.insert(texel.r);
      sum += texel.r;
      if (x > 0) changes += TexelAt(286, x - 1, y).r != texel.r;
    }
  }
  EXPECT_GT(levels.size(), 200u);
  const double mean = static_cast<double>(sum) / (SIZE * SIZE);
  EXPECT_GT(mean, 112);
  EXPECT_LT(mean, 144);
  EXPECT_GT(changes, SIZE * (SIZE - 1) * 9 / 10);  // neighbours rarely repeat
}

}  // namespace
