// The readers inside the resource services on small, hand-made resources:
// valid ones read right, damaged ones are refused without reading past the
// end (the ASan build checks the latter).
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "shell/platform/resources/resource_formats.h"

namespace {

// Builds bitmaps, icon groups and icon images byte by byte, hands the readers a pointer and a
// length, and checks the result. Put32 and Put16 write little-endian fields over bytes that must
// already exist; they never grow the vector. SmallDib is the base of the ParseDib tests and of
// TinyIcon, while IconGroup feeds PickLargestIcon. Most refusal cases start from a valid resource
// and then overwrite one field or shorten the data, so that a single fault explains the refusal. A
// DibLayout points into the bytes it was read from, so those must outlive any use of its bits.
void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Keeps only the low 16 bits of value.
void Put16(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A BITMAPINFOHEADER followed by room for the rows: 3 x 2 pixels at 24 bits
// is two rows of 12 bytes (9 padded to 12).
std::vector<uint8_t> SmallDib(int32_t width = 3, int32_t height = 2, uint32_t bits = 24) {
  // Rounds the row up to a multiple of 4 bytes: two pixels at 24 bits take 6 bytes, and (6 + 3) &
  // ~3 gives 8.
  const uint32_t row_bytes = (static_cast<uint32_t>(width) * bits / 8 + 3) & ~3u;
  // A negative height marks a top-down bitmap, so its magnitude gives the number of rows.
  std::vector<uint8_t> dib(40 + row_bytes * static_cast<uint32_t>(height < 0 ? -height : height), 0);
  // Fields not set below stay 0, among them the compression at offset 16 and the colour count at
  // 32, which later tests patch.
  Put32(&dib, 0, 40);
  Put32(&dib, 4, static_cast<uint32_t>(width));
  Put32(&dib, 8, static_cast<uint32_t>(height));
  Put16(&dib, 12, 1);
  Put16(&dib, 14, bits);
  return dib;
}

bool Parses(const std::vector<uint8_t>& dib, DibLayout* layout) {
  return ParseDib(dib.data(), static_cast<uint32_t>(dib.size()), layout);
}

TEST(ParseDib, ReadsRowsOfBottomUpTopDownAndPaddedDibs) {
  DibLayout layout{};
  const std::vector<uint8_t> bottom_up = SmallDib();
  ASSERT_TRUE(Parses(bottom_up, &layout));
  EXPECT_EQ(layout.width, 3);
  EXPECT_EQ(layout.height, 2);
  EXPECT_TRUE(layout.bottom_up);
  EXPECT_EQ(layout.row_bytes, 12);
  EXPECT_EQ(layout.bits, bottom_up.data() + 40);

  // The temporary bitmap is gone after this statement, so layout.bits must not be read here; only
  // the numbers are checked.
  ASSERT_TRUE(Parses(SmallDib(3, -2), &layout));
  EXPECT_EQ(layout.height, 2);
  EXPECT_FALSE(layout.bottom_up);

  ASSERT_TRUE(Parses(SmallDib(3, 2, 32), &layout));
  EXPECT_EQ(layout.row_bytes, 12);
  EXPECT_EQ(layout.bits_per_pixel, 32);

  // A colour table before the rows moves them.
  std::vector<uint8_t> with_table = SmallDib();
  // Two colours of 4 bytes each are declared, and the 8 bytes inserted at offset 40 push the rows
  // to 48.
  Put32(&with_table, 32, 2);
  with_table.insert(with_table.begin() + 40, 8, 0);
  ASSERT_TRUE(Parses(with_table, &layout));
  EXPECT_EQ(layout.bits, with_table.data() + 48);
}

TEST(ParseDib, RefusesDamagedHeadersAndShortData) {
  struct Case {
    const char* what;
    size_t at;  // 0 with width 0: no change
    uint32_t value;
    // The size of the patched field in bytes, which selects Put32 or Put16; not the picture's
    // width.
    int width;
  };
  // Several values aim at 32-bit arithmetic: INT_MIN has no positive counterpart, and 4 *
  // 0xffffffff wraps to 0xfffffffc, which with the 40-byte header would come to 36 and seem to
  // fit.
  const Case cases[] = {
      {"header size below 40", 0, 12, 4},  {"header size beyond the data", 0, 4096, 4},
      {"zero width", 4, 0, 4},              {"negative width", 4, 0xfffffffdu, 4},
      {"zero height", 8, 0, 4},             {"height of INT_MIN", 8, 0x80000000u, 4},
      {"huge width", 4, 0x7fffffffu, 4},    {"two planes", 12, 2, 2},
      {"eight bits a pixel", 14, 8, 2},     {"run-length compression", 16, 1, 4},
      {"colour table of 2^32 - 1 entries", 32, 0xffffffffu, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> dib = SmallDib();
    if (c.width == 4) Put32(&dib, c.at, c.value);
    if (c.width == 2) Put16(&dib, c.at, c.value);
    DibLayout layout{};
    EXPECT_FALSE(Parses(dib, &layout)) << c.what;
  }

  std::vector<uint8_t> short_rows = SmallDib();
  short_rows.pop_back();
  DibLayout layout{};
  EXPECT_FALSE(Parses(short_rows, &layout)) << "last row one byte short";
  // The vector is longer than 39 bytes, so the refusal must come from the length passed in.
  EXPECT_FALSE(ParseDib(short_rows.data(), 39, &layout)) << "shorter than the header";
  EXPECT_FALSE(ParseDib(nullptr, 0, &layout));
}

// An icon group directory of the given (width byte, height byte, ID).
std::vector<uint8_t> IconGroup(std::initializer_list<std::array<uint8_t, 3>> images) {
  std::vector<uint8_t> group(6, 0);
  Put16(&group, 2, 1);
  Put16(&group, 4, static_cast<uint32_t>(images.size()));
  for (const auto& image : images) {
    // The image's byte size stays 0 and the colour depth is the same in every entry, so neither
    // can sway the choice. The ID sits in the last two bytes.
    const uint8_t entry[14] = {image[0], image[1], 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, image[2], 0};
    group.insert(group.end(), entry, entry + 14);
  }
  return group;
}

TEST(PickLargestIcon, ChoosesByAreaWithZeroMeaning256) {
  IconChoice choice{};
  // The largest image is in the middle, so taking the first or the last entry fails.
  std::vector<uint8_t> group = IconGroup({{16, 16, 1}, {32, 32, 2}, {24, 24, 3}});
  ASSERT_TRUE(PickLargestIcon(group.data(), static_cast<uint32_t>(group.size()), &choice));
  EXPECT_EQ(choice.width, 32);
  EXPECT_EQ(choice.image_id, 2);

  // Read literally, 0 x 0 would lose to 48 x 48; as 256 x 256 it wins.
  group = IconGroup({{48, 48, 5}, {0, 0, 6}});
  ASSERT_TRUE(PickLargestIcon(group.data(), static_cast<uint32_t>(group.size()), &choice));
  EXPECT_EQ(choice.width, 256);
  EXPECT_EQ(choice.image_id, 6);

  group = IconGroup({{16, 16, 1}, {32, 32, 2}});
  EXPECT_FALSE(PickLargestIcon(group.data(), static_cast<uint32_t>(group.size() - 1), &choice)) << "entry cut short";
  Put16(&group, 4, 0);
  EXPECT_FALSE(PickLargestIcon(group.data(), static_cast<uint32_t>(group.size()), &choice)) << "no images";
  // Restores the count so that the type, changed next, is the only fault.
  Put16(&group, 4, 2);
  Put16(&group, 2, 2);
  EXPECT_FALSE(PickLargestIcon(group.data(), static_cast<uint32_t>(group.size()), &choice)) << "a cursor group";
}

// A 2 x 2 icon image: colour rows bottom-up, then mask rows of 4 bytes.
// Pixel values: blue = 10 * index + 1, green + 1, red + 2, index counted
// top row first.
std::vector<uint8_t> TinyIcon(uint32_t bits, const uint8_t alpha[4], uint8_t mask_top, uint8_t mask_bottom) {
  std::vector<uint8_t> image = SmallDib(2, 4, bits);  // height counts colour and mask rows
  // SmallDib made room for four colour rows; this cuts the image back to the two real ones, 40 + 2
  // * 8 = 56 bytes at either depth.
  image.resize(40 + ((2 * bits / 8 + 3) & ~3u) * 2);
  const uint32_t row_bytes = (2 * bits / 8 + 3) & ~3u;
  for (int32_t index = 0; index < 4; ++index) {
    // Indexes 0 and 1 are the top row, stored second; 2 and 3 are the bottom row, stored first.
    const int32_t stored_row = 1 - index / 2;
    uint8_t* pixel = image.data() + 40 + stored_row * row_bytes + (index % 2) * (bits / 8);
    pixel[0] = static_cast<uint8_t>(10 * index + 1);
    pixel[1] = static_cast<uint8_t>(10 * index + 2);
    pixel[2] = static_cast<uint8_t>(10 * index + 3);
    // At 24 bits there is no fourth byte, and writing one would hit the next pixel or the padding.
    if (bits == 32) pixel[3] = alpha[index];
  }
  const uint8_t mask[8] = {mask_bottom, 0, 0, 0, mask_top, 0, 0, 0};
  image.insert(image.end(), mask, mask + 8);
  return image;
}

TEST(DecodeIconImage, TurnsBottomUpBgraIntoTopDownRgbaWithAlphaFromPixelsOrMask) {
  struct Case {
    const char* what;
    uint32_t bits;
    uint8_t alpha[4];
    uint8_t mask_top, mask_bottom;  // bit 7: left pixel, bit 6: right pixel
    uint8_t expected_alpha[4];
  };
  // A set mask bit makes its pixel see-through. In the second case 0x40 clears the top right pixel
  // and 0x80 the bottom left one, so the alphas are 255, 0, 0, 255.
  const Case cases[] = {
      {"32-bit with alpha: the mask is ignored", 32, {255, 128, 0, 7}, 0xc0, 0xc0, {255, 128, 0, 7}},
      {"32-bit with all alpha 0: the mask decides", 32, {0, 0, 0, 0}, 0x40, 0x80, {255, 0, 0, 255}},
      {"24-bit: the mask decides", 24, {0, 0, 0, 0}, 0x80, 0x00, {0, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> image = TinyIcon(c.bits, c.alpha, c.mask_top, c.mask_bottom);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(IconImageSize(image.data(), static_cast<uint32_t>(image.size()), &width, &height)) << c.what;
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    // DecodeIconImage is given no output size, so the buffer must hold width * height * 4 bytes,
    // here 2 * 2 * 4.
    uint8_t rgba[16] = {};
    ASSERT_TRUE(DecodeIconImage(image.data(), static_cast<uint32_t>(image.size()), rgba)) << c.what;
    for (int32_t index = 0; index < 4; ++index) {
      EXPECT_EQ(rgba[index * 4 + 0], 10 * index + 3) << c.what << " red " << index;
      EXPECT_EQ(rgba[index * 4 + 2], 10 * index + 1) << c.what << " blue " << index;
      EXPECT_EQ(rgba[index * 4 + 3], c.expected_alpha[index]) << c.what << " alpha " << index;
    }
  }
}

TEST(DecodeIconImage, RefusesImagesWithoutRoomForTheirMaskOrWithAnOddHeight) {
  const uint8_t alpha[4] = {255, 255, 255, 255};
  std::vector<uint8_t> image = TinyIcon(32, alpha, 0, 0);
  uint8_t rgba[16] = {};
  EXPECT_FALSE(DecodeIconImage(image.data(), static_cast<uint32_t>(image.size() - 1), rgba)) << "mask cut short";
  // Three rows can't be split evenly between colour and mask.
  Put32(&image, 8, 3);
  EXPECT_FALSE(DecodeIconImage(image.data(), static_cast<uint32_t>(image.size()), rgba)) << "odd height";
  // The magnitude is the valid 4 again, so only the sign can cause the refusal.
  Put32(&image, 8, static_cast<uint32_t>(-4));
  EXPECT_FALSE(DecodeIconImage(image.data(), static_cast<uint32_t>(image.size()), rgba)) << "top-down icon";
}

}  // namespace
