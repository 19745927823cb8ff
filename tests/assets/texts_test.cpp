// The boot and end texts in the form the text layout expects.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "assets/texts.h"

namespace {

// Checks the boot text's length, line structure and character codes, and compares the end text as
// a whole. SplitAtCarriageReturns starts with one empty line and adds another at each return, so n
// returns give n + 1 lines: "\ra" splits into "" and "a".
std::vector<std::string> SplitAtCarriageReturns(const std::string& text) {
  std::vector<std::string> lines(1);
  for (const char c : text) {
    if (c == '\r') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

TEST(BootText, HasTheFormOfTheConsole) {
  const std::string text(BOOT_TEXT);
  // 13 line starts and 357 characters. The last carriage return closes the
  // closing line and starts an empty one.
  EXPECT_EQ(text.size(), 370u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 13);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  ASSERT_EQ(text.front(), '\r');

  const std::vector<std::string> lines = SplitAtCarriageReturns(text);
  const std::vector<size_t> lengths = {0, 37, 20, 11, 0, 39, 44, 44, 43, 42, 44, 0, 33, 0};
  ASSERT_EQ(lines.size(), lengths.size());
  size_t longest = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), lengths[i]) << "line " << i;
    longest = std::max(longest, lines[i].size());
  }
  EXPECT_EQ(longest, 44u);

  EXPECT_NE(lines[1].find('\xa9'), std::string::npos);  // code 169
  for (const size_t i : {1, 2, 3, 12}) {
    for (const char c : lines[i]) {
      // A plain char may be signed, which would make code 169 negative and fail the test below.
      const unsigned char code = static_cast<unsigned char>(c);
      EXPECT_TRUE((code >= 32 && code < 127) || code == 169) << "line " << i << " code " << int(code);
    }
  }
  // Logo lines use only spaces and codes above 127.
  for (size_t i = 5; i <= 10; ++i) {
    for (const char c : lines[i]) {
      EXPECT_TRUE(c == ' ' || static_cast<unsigned char>(c) > 127) << "logo line " << i;
    }
  }
  EXPECT_NE(lines[12].find("snowfield"), std::string::npos);
}

TEST(EndText, IsExact) { EXPECT_STREQ(END_TEXT, "\rall noise by vand"); }

}  // namespace
