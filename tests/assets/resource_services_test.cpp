// The Win32 resource services over the embedded table, as the shell, the
// stream layer, the texture loader and the window layer call them.
#include <gtest/gtest.h>

#include <string.h>

#include "shell/platform/platform.h"
#include "shell/platform/resources/icon_image.h"
#include "tests/assets/asset_files.h"

namespace {

// Any module handle names the program; the services must not read it.
HMODULE const SOME_MODULE = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x1000));

// Both LPCSTR fields hold either a small integer packed by MAKEINTRESOURCE or a pointer to text,
// so a row can mix the two forms.
struct FindCase {
  const char* what;
  LPCSTR name;
  LPCSTR type;
  bool found;
};

TEST(FindResource, FindsByIntegerOrNumberStringAndTypeOnly) {
  // A match needs both ID and type: 259 is found as a bitmap but not as RCDATA. The type "#2" is
  // RT_BITMAP's number written as a string.
  const FindCase cases[] = {
      {"font", MAKEINTRESOURCE(259), RT_BITMAP, true},
      {"noise", MAKEINTRESOURCE(286), RT_BITMAP, true},
      {"song", MAKEINTRESOURCE(289), RT_RCDATA, true},
      {"song by string", "#289", RT_RCDATA, true},
      {"icon group", MAKEINTRESOURCE(220), RT_GROUP_ICON, true},
      {"type by string", MAKEINTRESOURCE(259), "#2", true},
      {"bitmap asked as data", MAKEINTRESOURCE(259), RT_RCDATA, false},
      {"icon asked as bitmap", MAKEINTRESOURCE(220), RT_BITMAP, false},
      {"unknown ID", MAKEINTRESOURCE(999), RT_RCDATA, false},
      {"malformed number", "#28x", RT_RCDATA, false},
      {"number too large", "#65825", RT_RCDATA, false},  // 65825 would wrap to 289
      {"bare hash", "#", RT_RCDATA, false},
      {"named resource", "SONG", RT_RCDATA, false},
  };
  for (const FindCase& c : cases) {
    // Null and a made-up handle must give the same answer.
    for (const HMODULE module : {static_cast<HMODULE>(nullptr), SOME_MODULE}) {
      const HRSRC found = FindResourceA(module, c.name, c.type);
      EXPECT_EQ(found != nullptr, c.found) << c.what;
    }
  }
}

TEST(FindResource, MissingResourceGivesNullNullAndZero) {
  const HRSRC missing = FindResourceA(nullptr, MAKEINTRESOURCE(999), RT_RCDATA);
  EXPECT_EQ(missing, nullptr);
  // Each service takes the null of the one before it, so a caller can run the whole chain and test
  // only the end.
  EXPECT_EQ(LoadResource(nullptr, missing), nullptr);
  EXPECT_EQ(LockResource(LoadResource(nullptr, missing)), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, missing), 0u);
}

// The bitmaps leave out their 14-byte file header, while the song is stored whole.
struct DataCase {
  int32_t id;
  LPCSTR type;
  const char* file;
  size_t file_header;  // bytes of the file that the resource leaves out
};

TEST(LockResource, GivesTheFilesBytesAtAStablePointer) {
  const DataCase cases[] = {
      {259, RT_BITMAP, "font.bmp", 14},
      {286, RT_BITMAP, "noise.bmp", 14},
      {289, RT_RCDATA, "snowfield.xm", 0},
  };
  for (const DataCase& c : cases) {
    const std::vector<uint8_t> file = ReadGeneratedFile(c.file);
    // Keeps the unsigned subtractions below from wrapping round on a missing or very short file.
    ASSERT_GT(file.size(), c.file_header) << c.file;
    const HRSRC resource = FindResourceA(SOME_MODULE, MAKEINTRESOURCE(c.id), c.type);
    ASSERT_NE(resource, nullptr) << c.file;
    const void* data = LockResource(LoadResource(SOME_MODULE, resource));
    ASSERT_NE(data, nullptr);
    // Has to stop the test on a mismatch, since memcmp would otherwise read past the end of the
    // resource.
    ASSERT_EQ(SizeofResource(SOME_MODULE, resource), file.size() - c.file_header) << c.file;
    EXPECT_EQ(memcmp(data, file.data() + c.file_header, file.size() - c.file_header), 0) << c.file;
    // A second lookup, with another module handle, must give the same address, so the bytes may
    // not be copied for each call.
    EXPECT_EQ(LockResource(LoadResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCE(c.id), c.type))), data);
  }
}

TEST(LoadImage, FontBitmapBecomesADibSectionOfTheFilesPixels) {
  const std::vector<uint8_t> file = ReadGeneratedFile("font.bmp");
  // 54 is the file header's 14 bytes plus the info header's 40; the pixels are 256 rows of 256 * 3
  // = 768 bytes.
  ASSERT_EQ(file.size(), 54u + 196608u);
  const HANDLE image = LoadImageA(SOME_MODULE, MAKEINTRESOURCE(259), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(image, nullptr);

  // With a null buffer the call reports the size it needs.
  EXPECT_EQ(GetObjectA(image, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  BITMAP bitmap{};
  // A buffer one byte too small gives 0 instead of a partly filled structure.
  EXPECT_EQ(GetObjectA(image, sizeof(BITMAP) - 1, &bitmap), 0);
  ASSERT_EQ(GetObjectA(image, sizeof(BITMAP), &bitmap), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bitmap.bmType, 0);
  EXPECT_EQ(bitmap.bmWidth, 256);
  EXPECT_EQ(bitmap.bmHeight, 256);
  EXPECT_EQ(bitmap.bmWidthBytes, 768);
  EXPECT_EQ(bitmap.bmPlanes, 1);
  EXPECT_EQ(bitmap.bmBitsPixel, 24);
  ASSERT_NE(bitmap.bmBits, nullptr);
  // The rows must keep the file's order; nothing is flipped on loading.
  EXPECT_EQ(memcmp(bitmap.bmBits, file.data() + 54, 196608), 0);

  // A copy: the resource's own bytes are not handed out.
  const void* resource = LockResource(LoadResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCE(259), RT_BITMAP)));
  // The resource has no file header, so its own pixels start at offset 40.
  EXPECT_NE(bitmap.bmBits, static_cast<const uint8_t*>(resource) + 40);

  EXPECT_TRUE(DeleteObject(static_cast<HGDIOBJ>(image)));
  // A deleted handle must be recognised as gone, here and in GetObjectA, so neither call may
  // simply follow the pointer.
  EXPECT_FALSE(DeleteObject(static_cast<HGDIOBJ>(image)));  // already gone
  EXPECT_EQ(GetObjectA(image, sizeof(BITMAP), &bitmap), 0);
}

TEST(LoadImage, RefusesWhatIsNotABitmapResource) {
  EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(999), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  // 289 exists, but as RCDATA.
  EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(289), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  // 220 is a real icon, yet LoadImageA doesn't serve icons; LoadIconA does.
  EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(220), IMAGE_ICON, 0, 0, 0), nullptr);
  const HANDLE by_string = LoadImageA(nullptr, "#286", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  EXPECT_NE(by_string, nullptr);
  EXPECT_TRUE(DeleteObject(static_cast<HGDIOBJ>(by_string)));

  // Its address serves as a handle that is not null but was never given out.
  int not_a_bitmap = 0;
  BITMAP bitmap{};
  EXPECT_EQ(GetObjectA(nullptr, sizeof(BITMAP), &bitmap), 0);
  EXPECT_EQ(GetObjectA(&not_a_bitmap, sizeof(BITMAP), &bitmap), 0);
  EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(LoadIcon, GivesTheLargestImageAsRgba) {
  const HICON icon = LoadIconA(SOME_MODULE, MAKEINTRESOURCE(220));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(220)), icon);  // shared, like the platform's

  IconImage image{};
  ASSERT_TRUE(GetIconImage(icon, &image));
  // The fixed offsets below count on 32 x 32, so another size must end the test here.
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 32);
  ASSERT_NE(image.rgba, nullptr);
  // Rounded corners are see-through; the snowflake's centre is opaque and pale.
  EXPECT_EQ(image.rgba[3], 0);
  // The last pixel, bottom right; the one checked before it is the top left.
  EXPECT_EQ(image.rgba[(32 * 32 - 1) * 4 + 3], 0);
  // Row 16, column 16: pixel 528, at byte 2112.
  const unsigned char* centre = image.rgba + (16 * 32 + 16) * 4;
  EXPECT_EQ(centre[3], 255);
  // The three channels must average more than 180.
  EXPECT_GT(centre[0] + centre[1] + centre[2], 3 * 180);

  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(999)), nullptr);
  // The 7s show that a failed call leaves the caller's structure alone.
  IconImage untouched{7, 7, nullptr};
  EXPECT_FALSE(GetIconImage(nullptr, &untouched));
  EXPECT_EQ(untouched.width, 7);
}

}  // namespace
