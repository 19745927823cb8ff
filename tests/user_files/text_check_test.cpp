// A user's texts checked against the font and the layout: the built-in
// sources compile to the very bytes the build made of them; each refusal
// names its line and what is wrong, with the limit where there is one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/texts.h"
#include "tests/support/song_bytes/song_bytes.h"
#include "visuals/text_check.h"

namespace {

struct Compiled {
  bool ok;
  std::string text;  // the font's bytes, or the error
};

// The source goes in by pointer and length, and the result comes back through one string that
// means two things, so callers check ok before reading text as a compiled text.
Compiled Compile(UserTextKind kind, const std::string& source) {
  // Not initialised: it is read only after a success, and then up to its terminating zero.
  char out[USER_TEXT_CAPACITY];
  // Starts empty, so a refusal that wrote no message would show up as an empty string in the
  // comparison.
  char error[160] = "";
  const bool ok = CompileUserText(kind, reinterpret_cast<const uint8_t*>(source.data()), source.size(), out, error,
                                  sizeof error);
  return {ok, ok ? std::string(out) : std::string(error)};
}

// Each line gets its line feed, the last one too: Lines(2, "z") is "z\nz\n".
std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

TEST(TextCheck, TheBuiltInSourcesCompileToTheBuiltInTexts) {
  const struct {
    const char* path;
    UserTextKind kind;
    const char* built;
  } texts[] = {{"boot.txt", TEXT_BOOT, BOOT_TEXT}, {"end.txt", TEXT_END, END_TEXT}};
  for (const auto& [path, kind, built] : texts) {
    std::vector<uint8_t> source;
    // An assertion that ends the test, since an unread source would leave nothing to compare.
    ASSERT_TRUE(ReadSongFile(std::string(TEXT_SOURCE_DIR) + "/" + path, &source)) << path;
    const Compiled compiled = Compile(kind, std::string(source.begin(), source.end()));
    ASSERT_TRUE(compiled.ok) << path << ": " << compiled.text;
    EXPECT_EQ(compiled.text, std::string(built)) << path;
  }
}

TEST(TextCheck, TakesWhatTheFontAndTheLayoutHold) {
  const std::string widest(TEXT_MAX_COLUMNS, 'x');
  const struct {
    const char* name;
    UserTextKind kind;
    std::string source;
    // Each line is led by a carriage return and nothing closes the last one. A final line feed
    // opens no further line: "a\n\nb\n" is three lines, so three returns, two of them side by side
    // around the empty one. An empty source gives no return at all.
    std::string bytes;
  } cases[] = {
      {"one line, no final line feed", TEXT_END, "greetings", "\rgreetings"},
      {"Windows line ends and a byte order mark", TEXT_BOOT, "\xef\xbb\xbfone\r\ntwo\r\n", "\rone\rtwo"},
      {"empty lines", TEXT_BOOT, "a\n\nb\n", "\ra\r\rb"},
      {"block, shade and copyright characters", TEXT_BOOT, "\xe2\x96\x88\xe2\x96\x91\xc2\xa9\n", "\r\x80\x8f\xa9"},
      {"the widest line", TEXT_END, widest, "\r" + widest},
      {"the most boot lines", TEXT_BOOT, Lines(BOOT_TEXT_MAX_LINES, "z"), [] {
         std::string s;
         for (int i = 0; i < BOOT_TEXT_MAX_LINES; ++i) s += "\rz";
         return s;
       }()},
      {"nothing at all", TEXT_END, "", ""},
  };
  for (const auto& c : cases) {
    const Compiled compiled = Compile(c.kind, c.source);
    EXPECT_TRUE(compiled.ok) << c.name << ": " << compiled.text;
    // After a refusal text holds the error, already reported above, so comparing it would only add
    // noise.
    if (compiled.ok) {
      EXPECT_EQ(compiled.text, c.bytes) << c.name;
    }
  }
}

TEST(TextCheck, RefusesNamingTheLineAndWhy) {
  const std::string widest(TEXT_MAX_COLUMNS, 'x');
  const struct {
    UserTextKind kind;
    std::string source;
    const char* error;
  } cases[] = {
      {TEXT_BOOT, "fine\ncaf\xc3\xa9\n", "line 2: the font has no character '\xc3\xa9' (U+00E9)"},
      {TEXT_END, "\xf0\x9f\x98\x80", "line 1: the font has no character '\xf0\x9f\x98\x80' (U+1F600)"},
      {TEXT_BOOT, "a\tb\n", "line 1: the font has no control character U+0009"},
      {TEXT_BOOT, "a\rb\n", "line 1: the font has no control character U+000D"},
      {TEXT_BOOT, "ok\n\xff\n", "line 2: not UTF-8 (byte 4 of the file)"},
      {TEXT_END, "\xc3", "line 1: not UTF-8 (byte 1 of the file)"},
      {TEXT_END, "\xc0\xaf", "line 1: not UTF-8 (byte 1 of the file)"},  // overlong '/'
      {TEXT_BOOT, "a\n" + widest + "x\n", "line 2: longer than the 96 characters a line has room for"},
      {TEXT_BOOT, Lines(BOOT_TEXT_MAX_LINES + 1, "z"), "line 21: the boot text has room for 20 lines"},
      {TEXT_END, Lines(END_TEXT_MAX_LINES + 1, "z"), "line 9: the end text has room for 8 lines"},
  };
  for (const auto& c : cases) {
    const Compiled compiled = Compile(c.kind, c.source);
    EXPECT_FALSE(compiled.ok) << c.error;
    EXPECT_EQ(compiled.text, c.error);
  }
}

}  // namespace
