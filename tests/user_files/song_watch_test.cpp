// The watched song's file on disk, looked at on the fake clock: a save is
// offered once it has stood for a look, as the song saved again; a file that
// does not load is refused once and the next save is tried; a save by rename
// is seen; an unchanged file is never offered again.
#include <stdio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "replayer/module.h"
#include "shell/song_watch.h"
#include "tests/support/fake_clock/fake_clock.h"
#include "tests/user_files/user_files_fixture.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

class SongWatchTest : public UserFilesTest {
 protected:
  void SetUp() override {
    UserFilesTest::SetUp();
    folder_ = (std::filesystem::temp_directory_path() / "song watch test").string();
    std::filesystem::create_directories(folder_);
    path_ = folder_ + "/song.xm";
    seconds_ = 0;
    SetFakeSeconds(0);
    SetIntroRunning(true);
  }
  void TearDown() override {
    StopSongWatch();
    SetIntroRunning(false);
    std::filesystem::remove_all(folder_);
    UserFilesTest::TearDown();
  }

  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }

  // Looks at the file `looks` times, a look's interval apart.
  void Look(int looks) {
    for (int i = 0; i < looks; ++i) {
      seconds_ += SONG_WATCH_POLL_SECONDS;
      SetFakeSeconds(seconds_);
      PollSongWatch();
    }
  }

  // Whether a song saved again is waiting, taken and freed.
  bool TakeSaved() {
    if (!TakeUserSongChange()) return false;
    EXPECT_TRUE(UserSongKeepsOrder());
    FreeModule(TakeUserSong());
    return true;
  }

  std::string folder_, path_;
  double seconds_ = 0;
};

XmSong SongWithSpeed(int speed) {
  XmSong song;
  song.channels = 2;
  song.tempo = speed;
  song.bpm = 125;
  song.orders = {0};
  XmPattern pattern;
  pattern.rows = 4;
  pattern.cells.resize(8);
  song.patterns = {pattern};
  return song;
}

TEST_F(SongWatchTest, ASaveIsOfferedOnceItHasSettled) {
  Write(path_, WriteXm(SongWithSpeed(3)));
  WatchSongFile(path_.c_str());
  Look(3);
  EXPECT_FALSE(TakeSaved());  // the version loaded at the start

  Write(path_, WriteXm(SongWithSpeed(4)));
  Look(1);  // the change is seen
  EXPECT_FALSE(TakeSaved());
  Look(1);  // and has stood for a look
  EXPECT_TRUE(TakeSaved());
  Look(5);
  EXPECT_FALSE(TakeSaved());  // each version once

  // Half written: refused once, with the song that plays kept.
  const std::vector<uint8_t> next = WriteXm(SongWithSpeed(5));
  Write(path_, std::vector<uint8_t>(next.begin(), next.begin() + 100));
  Look(4);
  EXPECT_FALSE(TakeSaved());
  ASSERT_EQ(fake_window.message_boxes.size(), 1u);
  EXPECT_EQ(fake_window.message_boxes[0].caption, "ERROR");
  EXPECT_NE(fake_window.message_boxes[0].text.find("song.xm: "), std::string::npos);
  EXPECT_NE(fake_window.message_boxes[0].text.find("The intro plays on the last song that loaded."),
            std::string::npos);

  // The whole file, saved by writing another and renaming it over the song.
  Write(path_ + ".new", next);
  std::filesystem::rename(path_ + ".new", path_);
  Look(2);
  EXPECT_TRUE(TakeSaved());

  // Removed: said once; back again, loaded.
  std::filesystem::remove(path_);
  Look(4);
  EXPECT_EQ(fake_window.message_boxes.size(), 2u);
  Write(path_, WriteXm(SongWithSpeed(6)));
  Look(2);
  EXPECT_TRUE(TakeSaved());
  EXPECT_EQ(fake_window.message_boxes.size(), 2u);
}

}  // namespace
