// The resource script reader and the table's entries: the real script binds
// the four IDs to their files; malformed scripts and files are refused.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "tools/rc_table/rc_script.h"
#include "tools/rc_table/resource_compiler.h"

namespace {

// Exercises the script parser and the steps that turn files into table entries separately; no
// parsed statement is carried on into a table here. ReadScript supplies the real script, and gives
// an empty text if the file can't be opened, which then fails the check for four statements. The
// compiler tests build icon and bitmap files in memory instead. There the caller owns both the
// table and the next image ID and passes them from call to call, which is what keeps image IDs
// unique across icons.
std::string ReadScript() {
  std::string text;
  FILE* file = fopen(SNOWFIELD_ASSETS_DIR "/snowfield.rc", "rb");
  if (file == nullptr) return text;
  char chunk[4096];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  fclose(file);
  return text;
}

TEST(RcScript, TheIntrosScriptBindsItsFourResources) {
  std::vector<RcStatement> statements;
  std::string error;
  ASSERT_TRUE(ParseRcScript(ReadScript(), &statements, &error)) << error;
  ASSERT_EQ(statements.size(), 4u);
  struct Expected {
    int32_t id;
    RcKind kind;
    const char* file;
  };
  // Compared by index, so the order of the statements in the script matters as well as their
  // content.
  const Expected expected[] = {{220, RcKind::ICON, "snowfield.ico"},
                               {259, RcKind::BITMAP, "font.bmp"},
                               {286, RcKind::BITMAP, "noise.bmp"},
                               {289, RcKind::RCDATA, "snowfield.xm"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(statements[i].id, expected[i].id);
    EXPECT_EQ(statements[i].kind, expected[i].kind);
    EXPECT_EQ(statements[i].file, expected[i].file);
  }
}

TEST(RcScript, RefusesAnythingOutsideItsSubset) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"1 BITMAP font.bmp\n", "line 1:"},
      {"1 CURSOR \"a.cur\"\n", "line 1:"},
      {"0 BITMAP \"a.bmp\"\n", "line 1:"},
      {"65536 BITMAP \"a.bmp\"\n", "line 1:"},
      {"FONT BITMAP \"a.bmp\"\n", "line 1:"},
      {"1 BITMAP \"a.bmp\" extra\n", "line 1:"},
      {"1 BITMAP \"\"\n", "line 1:"},
      {"1 BITMAP \"dir\\a.bmp\"\n", "line 1:"},
      {"// ok\n\n1 BITMAP \"a.bmp\"\n1 BITMAP \"b.bmp\"\n", "line 4:"},
      {"#include \"ids.h\"\n", "line 1:"},
  };
  for (const Case& c : cases) {
    std::vector<RcStatement> statements;
    std::string error;
    EXPECT_FALSE(ParseRcScript(c.text, &statements, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
  }
  std::vector<RcStatement> statements;
  std::string error;
  // Also shows that a trailing comment and a carriage return before the line feed are accepted.
  EXPECT_TRUE(ParseRcScript("1 BITMAP \"a.bmp\"  // note\r\n1 RCDATA \"a.bmp\"\n", &statements, &error)) << error;
  EXPECT_EQ(statements.size(), 2u);  // the same ID may name resources of two types
}

// An icon file with images of the given sizes in bytes (contents only
// counted, not decoded by the compiler).
std::vector<uint8_t> IconFile(const std::vector<uint32_t>& image_bytes) {
  std::vector<uint8_t> file = {0, 0, 1, 0, static_cast<uint8_t>(image_bytes.size()), 0};
  // Images follow the 6-byte header and the 16-byte entries: for sizes 40 and 44 they start at 6 +
  // 32 = 38 and at 78.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * image_bytes.size());
  for (size_t i = 0; i < image_bytes.size(); ++i) {
    const uint8_t side = static_cast<uint8_t>(16 * (i + 1));
    // Only the low two bytes of size and offset are written, so the whole file must stay below
    // 65536 bytes.
    const uint8_t entry[16] = {side, side, 0, 0, 1, 0, 32, 0,
                               static_cast<uint8_t>(image_bytes[i]), static_cast<uint8_t>(image_bytes[i] >> 8), 0, 0,
                               static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8), 0, 0};
    file.insert(file.end(), entry, entry + 16);
    offset += image_bytes[i];
  }
  // Image i is filled with the byte i + 1, which lets a test tell from the data which image it
  // got.
  for (size_t i = 0; i < image_bytes.size(); ++i) file.insert(file.end(), image_bytes[i], static_cast<uint8_t>(i + 1));
  return file;
}

TEST(ResourceCompiler, IconFileBecomesNumberedImagesAndAGroupDirectory) {
  std::vector<TableEntry> table;
  std::string error;
  int32_t next_image_id = 1;
  ASSERT_TRUE(AddIconFile(220, IconFile({40, 44}), &next_image_id, &table, &error)) << error;
  EXPECT_EQ(next_image_id, 3);
  // Two images first, then the directory that refers to them by ID.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].id, 1);
  EXPECT_EQ(table[0].type, TABLE_RT_ICON);
  EXPECT_EQ(table[0].data, std::vector<uint8_t>(40, 1));
  EXPECT_EQ(table[1].id, 2);
  EXPECT_EQ(table[1].data, std::vector<uint8_t>(44, 2));
  EXPECT_EQ(table[2].id, 220);
  EXPECT_EQ(table[2].type, TABLE_RT_GROUP_ICON);
  // Each entry is 14 bytes, not the file's 16: the 4-byte offset gives way to the 2-byte image ID,
  // here 1 and 2.
  const std::vector<uint8_t> group = {0, 0, 1, 0, 2, 0,
                                      16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 1, 0,
                                      32, 32, 0, 0, 1, 0, 32, 0, 44, 0, 0, 0, 2, 0};
  EXPECT_EQ(table[2].data, group);

  // A second icon continues the numbering.
  ASSERT_TRUE(AddIconFile(221, IconFile({40}), &next_image_id, &table, &error)) << error;
  EXPECT_EQ(table[3].id, 3);
}

TEST(ResourceCompiler, RefusesDamagedIconAndBitmapFiles) {
  std::vector<TableEntry> table;
  std::string error;
  int32_t next_image_id = 1;
  std::vector<uint8_t> cut = IconFile({40, 44});
  // The directory still promises 44 bytes for the second image, but 43 are left.
  cut.pop_back();
  EXPECT_FALSE(AddIconFile(220, cut, &next_image_id, &table, &error)) << "last image cut short";
  std::vector<uint8_t> cursor = IconFile({40});
  // Byte 2 holds the file type: 1 for icons, 2 for cursors.
  cursor[2] = 2;
  EXPECT_FALSE(AddIconFile(220, cursor, &next_image_id, &table, &error)) << "a cursor file";
  std::vector<uint8_t> short_directory = IconFile({40});
  // Leaves the 6-byte header and only 6 bytes of the 16-byte entry.
  short_directory.resize(12);
  EXPECT_FALSE(AddIconFile(220, short_directory, &next_image_id, &table, &error)) << "directory cut short";
  // A refused file must leave no trace, so AddIconFile may not keep images or IDs it handed out
  // before finding the damage.
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(next_image_id, 1);

  std::vector<uint8_t> bitmap(14 + 40 + 4, 0);
  // The size field at offset 2 gets 58, and the pixel offset at 10 gets 14 + 40 = 54. Both values
  // fit in their low byte.
  bitmap[0] = 'B', bitmap[1] = 'M', bitmap[2] = static_cast<uint8_t>(bitmap.size()), bitmap[10] = 54;
  ASSERT_TRUE(AddBitmapFile(259, bitmap, &table, &error)) << error;
  EXPECT_EQ(table.back().data.size(), 44u);  // the file header is dropped
  std::vector<uint8_t> wrong_size = bitmap;
  // The size field now says 99 while the file still has 58 bytes.
  wrong_size[2] = 99;
  EXPECT_FALSE(AddBitmapFile(259, wrong_size, &table, &error));
  std::vector<uint8_t> not_bmp = bitmap;
  not_bmp[0] = 'P';
  EXPECT_FALSE(AddBitmapFile(259, not_bmp, &table, &error));
}

}  // namespace
