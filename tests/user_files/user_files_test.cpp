// The offers of a user's files on the fake platform: a refused song, text or
// pack says which file and why in an ERROR box and leaves the built-in one;
// an accepted song plays from the start, or replaces the playing one at the
// next idle pass; a pack sets the title of the question and the window; the
// pack appended to the program file is found, and a cut one refused; the
// fuzz corpus and the real-file layouts go through the offer and play.
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/offline_render.h"
#include "audio/output_stream.h"
#include "shell/pack_payload.h"
#include "shell/user_files.h"
#include "tests/real_files/real_file_cases.h"
#include "tests/support/song_bytes/song_bytes.h"
#include "tests/user_files/user_files_fixture.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

bool Offer(int kind, const std::vector<uint8_t>& bytes, const char* name) {
  return OfferUserFile(kind, bytes.data(), bytes.size(), name);
}

// The plain real-file song with commands the engine has no action for.
std::vector<uint8_t> SongWithIgnoredCommands() {
  XmSong song = PlainSong();
  // Commands the tracker itself has no action for (the tracker engine plays
  // a user's song): E8x, and F00 twice.
  song.patterns[0].cells[0].effect = 0x0E, song.patterns[0].cells[0].effect_param = 0x83;
  song.patterns[1].cells[5 * 4 + 2].effect = 0x0F, song.patterns[1].cells[5 * 4 + 2].effect_param = 0x00;
  song.patterns[1].cells[9 * 4 + 2].effect = 0x0F, song.patterns[1].cells[9 * 4 + 2].effect_param = 0x00;
  // A retrigger, which the tracker engine performs: not said.
  song.patterns[1].cells[1].effect = 0x0E, song.patterns[1].cells[1].effect_param = 0x93;
  return WriteXm(song);
}

std::vector<uint8_t> Pack(const std::vector<PackEntry>& entries) {
  std::vector<uint8_t> out(PackPayloadSize(entries.data(), static_cast<int>(entries.size())));
  WritePackPayload(entries.data(), static_cast<int>(entries.size()), out.data());
  return out;
}

PackEntry Entry(uint32_t kind, const std::vector<uint8_t>& bytes) {
  return {kind, bytes.data(), static_cast<uint32_t>(bytes.size())};
}

void ExpectOneRefusal(const std::string& starts_with, const std::string& fallback) {
  ASSERT_EQ(fake_window.message_boxes.size(), 1u);
  const FakeMessageBox& box = fake_window.message_boxes[0];
  EXPECT_EQ(box.caption, "ERROR");
  EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(box.text.substr(0, starts_with.size()), starts_with) << box.text;
  EXPECT_NE(box.text.find(fallback), std::string::npos) << box.text;
  fake_window.message_boxes.clear();
}

TEST_F(UserFilesTest, RefusedSongSaysWhichFileAndWhyAndTheBuiltInOnePlays) {
  std::vector<uint8_t> forty_channels = WriteXm(PlainSong());
  forty_channels[68] = 40;
  std::vector<uint8_t> cut = WriteXm(PlainSong());
  cut.resize(400);
  std::vector<uint8_t> cut_in_header = WriteXm(PlainSong());
  cut_in_header.resize(70);  // before its pattern count
  const struct {
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {Bytes("MThd, a MIDI file"), "song.xm: not an XM file."},
      {{}, "song.xm: not an XM file."},
      {forty_channels, "song.xm: 40 channels, at most 32."},
      {cut, "song.xm: "},
      {cut_in_header, "song.xm: file ends inside its header."},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Offer(USER_SONG, c.bytes, "/music/song.xm"));
    ExpectOneRefusal(c.message, "The intro plays its own song.");
    EXPECT_EQ(TakeUserSong(), nullptr);
  }
  // Then the intro starts with its own song.
  fake_window.answers = {IDNO};
  fake_window.idle_hook = [](int) {
    ASSERT_NE(music_module, nullptr);
    EXPECT_EQ(music_module->song_length, 3);  // the built-in song
  };
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  EXPECT_EQ(AppMain(nullptr, nullptr, nullptr, SW_SHOW), 0);
}

TEST_F(UserFilesTest, AcceptedSongPlaysFromTheStartAndItsIgnoredCommandsAreSaid) {
  const std::vector<uint8_t> song = SongWithIgnoredCommands();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Offer(USER_SONG, song, "/music/retrig.xm"));
  const std::string said = testing::internal::GetCapturedStderr();
  // Counted as played: pattern 0 is at orders 0 and 2.
  EXPECT_NE(said.find("retrig.xm: 4 commands with no action here"), std::string::npos) << said;
  EXPECT_NE(said.find("retrig.xm: effect E8x: 2 times, first in pattern 0 row 0 (order 0, channel 1)"),
            std::string::npos) << said;
  EXPECT_NE(said.find("retrig.xm: effect Fxx: 2 times, first in pattern 1 row 5 (order 1, channel 3)"),
            std::string::npos) << said;
  EXPECT_TRUE(fake_window.message_boxes.empty());

  fake_window.answers = {IDNO};
  int song_length = 0;
  fake_window.idle_hook = [&](int) { song_length = music_module != nullptr ? music_module->song_length : -1; };
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  EXPECT_EQ(AppMain(nullptr, nullptr, nullptr, SW_SHOW), 0);
  EXPECT_EQ(song_length, 3);
  EXPECT_STREQ(song_note, "not played: E8x 2, Fxx 2");
  EXPECT_EQ(music_restart_requested, 0);  // from the start, not swapped in
}

TEST_F(UserFilesTest, SongOfferedWhileRunningReplacesThePlayingOneAtTheNextPass) {
  XmSong longer = PlainSong();
  longer.orders = {0, 1, 0, 1, 1};
  const std::vector<uint8_t> song = WriteXm(longer);
  fake_window.answers = {IDNO};
  std::vector<int> lengths;
  fake_window.idle_hook = [&](int pass) {
    lengths.push_back(music_module->song_length);
    if (pass == 2) {
      // A refused one first: the playing song stays.
      EXPECT_FALSE(Offer(USER_SONG, Bytes("junk"), "junk.xm"));
      EXPECT_TRUE(Offer(USER_SONG, song, "dropped.xm"));
    }
    if (pass == 3) {
      EXPECT_EQ(music_restart_requested, 1);
      music_restart_requested = 0;
    }
  };
  for (int i = 0; i < 4; ++i) ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  EXPECT_EQ(AppMain(nullptr, nullptr, nullptr, SW_SHOW), 0);
  EXPECT_EQ(lengths, (std::vector<int>{3, 3, 5, 5, 5}));
  EXPECT_EQ(TakeUserSong(), nullptr);
}

TEST_F(UserFilesTest, PackSetsSongTextsAndTitleAndEachRefusedFileIsNamed) {
  const std::vector<uint8_t> song = WriteXm(PlainSong());
  const std::vector<uint8_t> boot = Bytes("my boot text\n\xe2\x96\x88\n");
  const std::vector<uint8_t> end = Bytes("greetings\n");
  const std::vector<uint8_t> title = Bytes("My intro");
  ASSERT_TRUE(Offer(USER_PACK, Pack({Entry(PACK_SONG, song), Entry(PACK_BOOT_TEXT, boot),
                                     Entry(PACK_END_TEXT, end), Entry(PACK_TITLE, title)}),
                    "snowfield.pack"));
  EXPECT_TRUE(fake_window.message_boxes.empty());
  EXPECT_STREQ(UserTitle(), "My intro");
  EXPECT_STREQ(user_boot_text, "\rmy boot text\r\x80");
  EXPECT_STREQ(user_end_text, "\rgreetings");
  fake_window.answers = {IDNO};
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  EXPECT_EQ(AppMain(nullptr, nullptr, nullptr, SW_SHOW), 0);
  EXPECT_EQ(fake_window.message_boxes.at(0).caption, "My intro");
  EXPECT_EQ(fake_window.created_windows.at(0).title, "My intro");

  // A damaged pack: nothing of it is taken.
  ForgetUserFiles();
  fake_window.message_boxes.clear();
  std::vector<uint8_t> damaged = Pack({Entry(PACK_SONG, song), Entry(PACK_TITLE, title)});
  damaged[damaged.size() - 2] ^= 0x40;
  EXPECT_FALSE(Offer(USER_PACK, damaged, "snowfield.pack"));
  ExpectOneRefusal("snowfield.pack: the pack is damaged (its checksum does not match).",
                   "plays its own song and texts");
  EXPECT_EQ(UserTitle(), nullptr);
  EXPECT_EQ(TakeUserSong(), nullptr);

  // One bad file in a whole pack: the others are taken.
  EXPECT_FALSE(Offer(USER_PACK, Pack({Entry(PACK_SONG, song), Entry(PACK_END_TEXT, Bytes("caf\xc3\xa9\n"))}),
                     "snowfield.pack"));
  ExpectOneRefusal("snowfield.pack (its end text): line 1: the font has no character", "its own end text");
  EXPECT_EQ(user_end_text, nullptr);
  Module* taken = TakeUserSong();
  EXPECT_NE(taken, nullptr);
  FreeModule(taken);
}

TEST_F(UserFilesTest, RefusedTextLeavesTheBuiltInOne) {
  EXPECT_FALSE(Offer(USER_BOOT_TEXT, Bytes("line one\nline \xe2\x82\xac two\n"), "C:\\texts\\boot.txt"));
  ExpectOneRefusal("boot.txt: line 2: the font has no character '\xe2\x82\xac' (U+20AC).",
                   "shows its own boot text");
  EXPECT_EQ(user_boot_text, nullptr);
  EXPECT_TRUE(Offer(USER_END_TEXT, Bytes("bye\n"), "end.txt"));
  EXPECT_STREQ(user_end_text, "\rbye");
}

// A song checked while another plays, refused or not, leaves the playing one
// playing: the loader frees a refused song, and freeing a song once stopped
// whatever played.
TEST_F(UserFilesTest, CheckingASongLeavesThePlayingOnePlaying) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(Offer(USER_SONG, WriteXm(PlainSong()), "first.xm"));
  Module* playing = TakeUserSong();
  ASSERT_NE(playing, nullptr);
  ASSERT_TRUE(StartPlayback(playing));
  EXPECT_FALSE(Offer(USER_SONG, Bytes("junk"), "junk.xm"));
  EXPECT_EQ(playing_module, playing);
  EXPECT_TRUE(Offer(USER_SONG, WriteXm(PlainSong()), "second.xm"));
  ForgetUserFiles();  // frees the second, never played
  EXPECT_EQ(playing_module, playing);
  EXPECT_EQ(stop_requested.load(), 0);
  // Replaced as the idle pass replaces it: freed, which closes the output,
  // and the next one started, which opens it again and plays.
  ASSERT_TRUE(Offer(USER_SONG, WriteXm(PlainSong()), "third.xm"));
  Module* next = TakeUserSong();
  ASSERT_NE(next, nullptr);
  FreeModule(playing);
  EXPECT_EQ(playing_module, nullptr);
  ASSERT_TRUE(StartPlayback(next));
  EXPECT_EQ(playing_module, next);
  // The start mixes the ring ahead; then the reopened device plays it and
  // the player thread refills it: the mixed time moves on.
  const int32_t at_start = next->elapsed_ms;
  for (int wait = 0; wait < 300 && next->elapsed_ms < at_start + 500; ++wait) Sleep(10);
  EXPECT_GE(next->elapsed_ms, at_start + 500) << "the reopened output does not play";
  FreeModule(next);
  EXPECT_EQ(playing_module, nullptr);
}

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("user_files_test_") + name)).string();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

TEST_F(UserFilesTest, ThePackAppendedToTheProgramIsFoundAndACutOneRefused) {
  std::vector<uint8_t> program;
  ASSERT_TRUE(ReadSongFile(SNOWFIELD_PROGRAM, &program));
  const std::vector<uint8_t> title = Bytes("Packed");
  const std::vector<uint8_t> pack = Pack({Entry(PACK_SONG, WriteXm(PlainSong())), Entry(PACK_TITLE, title)});
  const std::string path = TempPath("packed");

  WriteFile(path, program);
  OfferProgramPayload(path.c_str());
  EXPECT_TRUE(fake_window.message_boxes.empty());
  EXPECT_EQ(UserTitle(), nullptr);

  std::vector<uint8_t> packed = program;
  packed.insert(packed.end(), pack.begin(), pack.end());
  WriteFile(path, packed);
  OfferProgramPayload(path.c_str());
  EXPECT_TRUE(fake_window.message_boxes.empty());
  EXPECT_STREQ(UserTitle(), "Packed");
  Module* song = TakeUserSong();
  ASSERT_NE(song, nullptr);
  FreeModule(song);

  // The pack's song is checked when the intro loads it, after the question.
  ForgetUserFiles();
  packed = program;
  const std::vector<uint8_t> bad_song = Pack({Entry(PACK_SONG, Bytes("not a song")), Entry(PACK_TITLE, title)});
  packed.insert(packed.end(), bad_song.begin(), bad_song.end());
  WriteFile(path, packed);
  OfferProgramPayload(path.c_str());
  EXPECT_TRUE(fake_window.message_boxes.empty());
  EXPECT_STREQ(UserTitle(), "Packed");
  EXPECT_EQ(TakeUserSong(), nullptr);
  ExpectOneRefusal("user_files_test_packed (the pack appended to it) (its song): not an XM file.",
                   "plays its own song");

  ForgetUserFiles();
  packed = program;
  packed.insert(packed.end(), pack.begin(), pack.end());
  packed.resize(packed.size() - 100);
  WriteFile(path, packed);
  OfferProgramPayload(path.c_str());
  ExpectOneRefusal("user_files_test_packed (the pack appended to it): the pack is cut short",
                   "plays its own song and texts");
  EXPECT_EQ(UserTitle(), nullptr);
  EXPECT_EQ(TakeUserSong(), nullptr);
  std::filesystem::remove(path);
}

// A program that cannot read itself plays as built, and says why on stderr:
// a pack appended to it is not lost without a word.
TEST_F(UserFilesTest, AProgramThatCannotReadItselfSaysSo) {
  const std::string missing = TempPath("no such program");
  for (const char* path : {missing.c_str(), static_cast<const char*>(nullptr)}) {
    testing::internal::CaptureStderr();
    OfferProgramPayload(path);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(path != nullptr ? "no such program (the program's own file): cannot be opened"
                                        : "does not tell where the program's own file is"),
              std::string::npos) << said;
    EXPECT_NE(said.find("the intro plays its own song and texts"), std::string::npos) << said;
    EXPECT_TRUE(fake_window.message_boxes.empty());
    EXPECT_EQ(UserTitle(), nullptr);
  }
}

std::vector<std::vector<uint8_t>> CorpusFiles() {
  std::vector<std::vector<uint8_t>> files;
  for (const char* folder : {FUZZ_CORPUS_DIR, FUZZ_REGRESSION_DIR}) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
      files.emplace_back();
      EXPECT_TRUE(ReadSongFile(path, &files.back())) << path;
    }
  }
  for (int i = 0; i < REAL_FILE_CASE_COUNT; ++i) {
    XmSong song = PlainSong();
    REAL_FILE_CASES[i].edit(song);
    files.push_back(WriteXm(song));
  }
  std::vector<uint8_t> built_in;
  EXPECT_TRUE(ReadSongFile(SONG_FILE, &built_in));
  files.push_back(built_in);
  return files;
}

// Every file as a dropped song and inside a pack: taken and played for a
// while, or refused with one message; never a crash or a hang.
TEST_F(UserFilesTest, FuzzCorpusAndRealFilesGoThroughTheOffer) {
  const std::vector<std::vector<uint8_t>> files = CorpusFiles();
  ASSERT_GT(files.size(), 100u);
  int taken = 0;
  testing::internal::CaptureStderr();  // the reports of ignored commands
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    for (bool packed : {false, true}) {
      fake_window.message_boxes.clear();
      const bool ok = packed ? Offer(USER_PACK, Pack({Entry(PACK_SONG, files[i])}), "corpus.pack")
                             : Offer(USER_SONG, files[i], "corpus.xm");
      Module* song = TakeUserSong();
      EXPECT_EQ(ok, song != nullptr);
      EXPECT_EQ(fake_window.message_boxes.size(), ok ? 0u : 1u);
      if (song == nullptr) continue;
      ++taken;
      OfflineRender render;
      if (BeginOfflineRender(&render, song)) {
        std::vector<int16_t> block(static_cast<size_t>(render.block_frames) * 2);
        for (int b = 0; b < 8; ++b) RenderOfflineBlock(&render, block.data());
      }
      EndOfflineRender(&render);
      FreeModule(song);
    }
  }
  testing::internal::GetCapturedStderr();
  printf("%zu files, %d offers taken of %zu\n", files.size(), taken, 2 * files.size());
  EXPECT_GT(taken, 2 * (REAL_FILE_CASE_COUNT + 1) - 1);  // the real files and the built-in song at least
}

}  // namespace
