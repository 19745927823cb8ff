// The command line: Windows' quoting as Explorer and the C run-time use it,
// and the arguments offered as files or refused with a message.
#include <stdio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/app_state.h"
#include "shell/command_line.h"
#include "shell/song_watch.h"
#include "shell/user_files.h"
#include "tests/real_files/real_file_cases.h"
#include "tests/user_files/user_files_fixture.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

// Checks the way from a raw command line to loaded files. Split wraps SplitCommandLine for the
// first test: arguments start at slot 1, so it drops slot 0, and it copies them into strings
// because the storage is local; a line has to fit 255 bytes. The second test covers skipping the
// program's name. The fixture tests write small songs to a temporary folder and pass ready
// argument arrays to OfferCommandLineFiles, then look at its count of refusals, the recorded
// message boxes and the song that TakeUserSong hands over.
std::vector<std::string> Split(const char* line) {
  char storage[256];
  const char* argv[COMMAND_LINE_MAX_ARGUMENTS];
  const int argc = SplitCommandLine(line, storage, strlen(line) + 1, argv);
  return std::vector<std::string>(argv + 1, argv + argc);
}

// Quotes group text without ending an argument, so x"y z"w is the one argument xy zw. Inside
// quotes a doubled quote stands for one literal quote: of the three that end the "say" line, two
// give the quote after hi and the last closes.
TEST(CommandLine, SplitsAsTheWindowsRunTimeDoes) {
  using V = std::vector<std::string>;
  const struct {
    const char* line;
    V arguments;
  } cases[] = {
      {"", V{}},
      {"   ", V{}},
      {"song.xm", V{"song.xm"}},
      {"\"C:\\My Music\\deep song.xm\"", V{"C:\\My Music\\deep song.xm"}},  // a dropped file
      {"--song  \"a b.xm\"\t--end-text e.txt", V{"--song", "a b.xm", "--end-text", "e.txt"}},
      {"a\\\\b c\\d", V{"a\\\\b", "c\\d"}},  // backslashes not before a quote
      {"\"a\\\\\" b", V{"a\\", "b"}},  // 2n before a quote: n, and the quote closes
      {"a\\\"b", V{"a\"b"}},  // 2n+1: n and a literal quote
      {"\"say \"\"hi\"\"\"", V{"say \"hi\""}},
      {"x\"y z\"w", V{"xy zw"}},
      {"\"unclosed quote", V{"unclosed quote"}},
      {"\"Z:\\\xd0\x9c\xd1\x83\xd0\xb7\\\xe6\xad\x8c.xm\"", V{"Z:\\\xd0\x9c\xd1\x83\xd0\xb7\\\xe6\xad\x8c.xm"}},  // UTF-8 kept
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.line), c.arguments) << c.line;
  // Forty arguments are more than fit: the surplus is dropped, and one place fewer than the
  // maximum remains because slot 0 is not an argument. The loop has to keep exceeding the limit if
  // that is raised.
  std::string many;
  for (int i = 0; i < 40; ++i) many += "a ";
  EXPECT_EQ(Split(many.c_str()).size(), static_cast<size_t>(COMMAND_LINE_MAX_ARGUMENTS - 1));
}

// GetCommandLineW's whole line starts with the program's name, which has a
// rule of its own: a backslash before a quote is a backslash there.
TEST(CommandLine, TheProgramsNameIsSkippedByItsOwnRule) {
  const struct {
    const char* line;
    const char* arguments;
  } cases[] = {
      {"", ""},
      {"snowfield.exe", ""},
      {"snowfield.exe  song.xm", "song.xm"},
      {"\"C:\\Program Files\\snowfield.exe\" \"a b.xm\"", "\"a b.xm\""},
      {"\"C:\\dir\\\" song.xm", "song.xm"},
      {"C:\\a\" b\"\\snowfield.exe s.xm", "s.xm"},  // quotes inside the name
      {"C:\\\xe6\xad\x8c\\snowfield.exe\t--song s.xm", "--song s.xm"},
      {"\"unclosed name", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(CommandLineArguments(c.line), c.arguments) << c.line;
}

using CommandLineFiles = UserFilesTest;

// The return value counts what was refused: 0 for the two good lines, then 4 and 2, which add up
// to the six message boxes.
TEST_F(CommandLineFiles, OffersEachFileAndRefusesWhatItDoesNotKnow) {
  // The folder and the song have blanks in their names, so a path split again at blanks would fail
  // here.
  const std::string folder = (std::filesystem::temp_directory_path() / "command line test").string();
  std::filesystem::create_directories(folder);
  const std::string song = folder + "/my song.xm";
  const std::string end = folder + "/end.txt";
  const std::vector<uint8_t> bytes = WriteXm(PlainSong());
  FILE* file = fopen(song.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  file = fopen(end.c_str(), "wb");
  fputs("the end\n", file);
  fclose(file);

  const char* plain[] = {"snowfield", song.c_str()};
  EXPECT_EQ(OfferCommandLineFiles(2, plain), 0);
  // Taking the song passes ownership to the caller, who frees it, and leaves none waiting: the
  // last TakeUserSong below returns null although songs were loaded earlier.
  Module* taken = TakeUserSong();
  EXPECT_NE(taken, nullptr);
  FreeModule(taken);

  const char* options[] = {"snowfield", "--end-text", end.c_str(), "--song", song.c_str()};
  EXPECT_EQ(OfferCommandLineFiles(5, options), 0);
  // The loaded text has gained a leading carriage return and lost the file's final newline.
  EXPECT_STREQ(user_end_text, "\rthe end");
  taken = TakeUserSong();
  EXPECT_NE(taken, nullptr);
  FreeModule(taken);
  EXPECT_TRUE(fake_window.message_boxes.empty());

  const std::string missing = folder + "/missing.xm";
  // The four refusals are an unknown option, a file that does not exist, an order that is not a
  // number and an option without its file. The missing song is named second but reported last,
  // after the complaints about options.
  const char* wrong[] = {"snowfield", "--fullscreen", missing.c_str(), "--order", "x", "--boot-text"};
  EXPECT_EQ(OfferCommandLineFiles(6, wrong), 4);
  // Only the folder given as a song and the --order without a number are refused; --watch is
  // accepted here because a song is named.
  const char* folder_song[] = {"snowfield", folder.c_str(), "--watch", "--order"};
  EXPECT_EQ(OfferCommandLineFiles(4, folder_song), 2);
  // An assertion and not an expectation, since the lines below index the boxes and must not run
  // past the end.
  ASSERT_EQ(fake_window.message_boxes.size(), 6u);
  // Only the start of each message is compared, and the substr length has to equal that of the
  // literal, 42 here. Changing one means recounting the other.
  EXPECT_EQ(fake_window.message_boxes[0].text.substr(0, 42), "--fullscreen: not an option the intro know");
  EXPECT_EQ(fake_window.message_boxes[1].text.substr(0, 55),
            "--order: wants an order number from 0 to 255 after it.\n");
  EXPECT_EQ(fake_window.message_boxes[2].text.substr(0, 36), "--boot-text: wants a file after it.\n");
  EXPECT_EQ(fake_window.message_boxes[3].text.substr(0, 24), "missing.xm: cannot be op");
  EXPECT_EQ(fake_window.message_boxes[4].text.substr(0, 9), "--order: ");
  EXPECT_EQ(fake_window.message_boxes[5].text.substr(0, 30), "command line test: cannot be r");
  for (const FakeMessageBox& box : fake_window.message_boxes) EXPECT_EQ(box.caption, "ERROR");
  EXPECT_EQ(TakeUserSong(), nullptr);
  std::filesystem::remove_all(folder);
}

// Two songs, however they are named, are one error naming both, and neither
// plays; --order sets the start; --watch wants a song.
TEST_F(CommandLineFiles, TwoSongsAreAnErrorNamingBoth) {
  const std::string folder = (std::filesystem::temp_directory_path() / "two songs test").string();
  std::filesystem::create_directories(folder);
  const std::string first = folder + "/first.xm", second = folder + "/second song.xm";
  const std::vector<uint8_t> bytes = WriteXm(PlainSong());
  for (const std::string& path : {first, second}) {
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
  const char* positional[] = {"snowfield", first.c_str(), second.c_str()};
  const char* mixed[] = {"snowfield", "--song", first.c_str(), "--watch", second.c_str()};
  // Both spellings must behave alike: two bare paths, and one behind --song with the other bare.
  // The call counts both songs as refused, hence 2, yet shows a single box.
  for (const auto& arguments : {std::vector<const char*>(positional, positional + 3),
                                std::vector<const char*>(mixed, mixed + 5)}) {
    // Boxes pile up across calls, so they are cleared for each round to let the count of one hold.
    fake_window.message_boxes.clear();
    EXPECT_EQ(OfferCommandLineFiles(static_cast<int>(arguments.size()), arguments.data()), 2);
    ASSERT_EQ(fake_window.message_boxes.size(), 1u);
    const std::string expected =
        "first.xm and second song.xm: two songs on the command line, and the intro plays one; it plays its own song.";
    EXPECT_EQ(fake_window.message_boxes[0].text.substr(0, expected.size()), expected);
    EXPECT_EQ(TakeUserSong(), nullptr);
  }

  fake_window.message_boxes.clear();
  // The 2 is used up as the value of --order and is not taken for a song; only the path after it
  // is loaded.
  const char* ordered[] = {"snowfield", "--order", "2", first.c_str()};
  EXPECT_EQ(OfferCommandLineFiles(4, ordered), 0);
  EXPECT_EQ(music_start_order, 2);
  // This is a global, so it is put back to 0 to keep the order from leaking into later tests.
  music_start_order = 0;
  Module* taken = TakeUserSong();
  EXPECT_NE(taken, nullptr);
  FreeModule(taken);
  const char* unwatched[] = {"snowfield", "--watch"};
  EXPECT_EQ(OfferCommandLineFiles(2, unwatched), 1);
  ASSERT_EQ(fake_window.message_boxes.size(), 1u);
  EXPECT_EQ(fake_window.message_boxes[0].text.substr(0, 26), "--watch: wants the song to");
  // Comes before the folder is deleted, so that no watch can be left on a path that is gone.
  StopSongWatch();
  std::filesystem::remove_all(folder);
}

}  // namespace
