// snowfield-capture end to end: the tool is run as a user runs it and its
// files are read back. The sound is compared with the offline render of the
// embedded song; the frames with a second run and with the looks that the
// song's timeline puts at known frames.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/offline_render.h"
#include "replayer/module.h"
#include "replayer/stream_handle.h"
#include "replayer/xm_loader.h"
#include "shell/memory_stream.h"
#include "shell/platform/platform.h"
#include "shell/resource_ids.h"
#include "tests/capture/capture_files.h"

namespace {

constexpr int FPS = 25;
constexpr int SECONDS = 15;  // order 1 begins 10.5 s after the music
constexpr int FRAMES = FPS * SECONDS;
constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr int RATE = 44100;
constexpr int AUDIO_FRAMES_PER_VIDEO_FRAME = RATE / FPS;  // 1764, exact at 25 fps
constexpr int BLOCK_FRAMES = 884;

struct Outcome {
  int exit_code;
  std::string output;  // stdout and stderr together
};

std::string work_dir;

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

Outcome RunCapture(const std::string& arguments) {
  const std::string log = work_dir + "/last_run.log";
  // One rasteriser thread: the same scene gives the same bytes on any machine.
  const std::string command =
      "LP_NUM_THREADS=0 '" CAPTURE_BINARY "' " + arguments + " > '" + log + "' 2>&1";
  int status = system(command.c_str());
  std::vector<uint8_t> bytes;
  ReadWholeFile(log, &bytes);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(bytes.begin(), bytes.end())};
}

std::string Frame(const std::string& dir, int index) {
  char name[32];
  snprintf(name, sizeof(name), "/frame_%06d.png", index);
  return dir + name;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::vector<uint8_t> a_bytes, b_bytes;
  return ReadWholeFile(a, &a_bytes) && ReadWholeFile(b, &b_bytes) && a_bytes == b_bytes;
}

int CountFrames(const std::string& dir) {
  int count = 0;
  while (Exists(Frame(dir, count))) ++count;
  return count;
}

// The intro starts its music on the first frame whose time passes 3 s.
int MusicStartFrame() {
  int frame = 0;
  while (static_cast<float>(static_cast<double>(frame) / FPS) <= 3.0f) ++frame;
  return frame;
}

struct SongReference {
  std::vector<int16_t> pcm;  // from the song's start
  std::vector<uint8_t> block_order, block_row;  // after each block, as its sync entry
};

SongReference RenderSong(int64_t frames) {
  SongReference song;
  RegisterStreamCallbacks(StreamOpen, StreamClose, StreamRead, StreamSeek, StreamTell);
  Module* module =
      LoadModule(MAKEINTRESOURCEA(RES_MUSIC_MODULE), static_cast<SampleDataCallback>(nullptr));
  if (module == nullptr) return song;
  OfflineRender render = {};
  if (BeginOfflineRender(&render, module)) {
    std::vector<int16_t> block(static_cast<size_t>(render.block_frames) * 2);
    while (static_cast<int64_t>(song.pcm.size()) < frames * 2) {
      RenderOfflineBlock(&render, block.data());
      song.pcm.insert(song.pcm.end(), block.begin(), block.end());
      song.block_order.push_back(static_cast<uint8_t>(module->order));
      song.block_row.push_back(static_cast<uint8_t>(module->row));
    }
    song.pcm.resize(static_cast<size_t>(frames) * 2);
    EndOfflineRender(&render);
  }
  FreeModule(module);
  return song;
}

// The block being heard at video frame `frame` once the music runs.
int HeardBlock(int frame) {
  return (frame - MusicStartFrame()) * AUDIO_FRAMES_PER_VIDEO_FRAME / BLOCK_FRAMES;
}

// The first frame at which the heard position is row 0 of `order`.
int FirstFrameOfOrder(const SongReference& song, int order) {
  for (int frame = MusicStartFrame(); frame < FRAMES; ++frame) {
    int block = HeardBlock(frame);
    if (block < static_cast<int>(song.block_order.size()) && song.block_order[block] == order &&
        song.block_row[block] == 0) {
      return frame;
    }
  }
  return -1;
}

double ShareOf(const RgbImage& image, bool (*test)(const uint8_t*)) {
  int hits = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) hits += test(image.At(x, y)) ? 1 : 0;
  }
  return static_cast<double>(hits) / (image.width * image.height);
}

bool Near(const uint8_t* p, int r, int g, int b) {
  return abs(p[0] - r) <= 3 && abs(p[1] - g) <= 3 && abs(p[2] - b) <= 3;
}

// The boot colour (0.3125, 0.25, 0.375) under the scan lines (× 0.75 or about × 1.25).
bool BootBackground(const uint8_t* p) { return Near(p, 60, 48, 72) || Near(p, 100, 80, 120); }
// A flash at its first frame lifts every pixel by 1: white under the scan lines.
bool Lifted(const uint8_t* p) { return p[0] >= 180 && p[1] >= 180 && p[2] >= 180; }

class CaptureRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/snowfield-capture-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_dir = pattern;
  }

  // The two long captures and the song they are checked against, made by the
  // first test that needs them (ctest runs each test in its own process).
  static void MakeLongRuns() {
    if (!first.empty()) return;
    first = work_dir + "/first";
    second = work_dir + "/second";
    const std::string common = "--size 320x200 --fps 25 --seconds " + std::to_string(SECONDS) +
                               " --fullscreen --frames-only --out ";
    first_run = RunCapture(common + first);
    second_run = RunCapture(common + second);
    song = RenderSong(static_cast<int64_t>(FRAMES - MusicStartFrame()) * AUDIO_FRAMES_PER_VIDEO_FRAME);
  }

  static void TearDownTestSuite() {
    system(("rm -rf '" + work_dir + "'").c_str());
  }

  static RgbImage Load(const std::string& dir, int index) {
    RgbImage image;
    EXPECT_TRUE(ReadCapturePng(Frame(dir, index), &image)) << Frame(dir, index);
    return image;
  }

  static std::string first, second;
  static Outcome first_run, second_run;
  static SongReference song;
};

std::string CaptureRunTest::first, CaptureRunTest::second;
Outcome CaptureRunTest::first_run, CaptureRunTest::second_run;
SongReference CaptureRunTest::song;

TEST_F(CaptureRunTest, LengthIsExactInFramesAndSound) {
  MakeLongRuns();
  ASSERT_EQ(first_run.exit_code, 0) << first_run.output;
  EXPECT_EQ(CountFrames(first), FRAMES);
  RgbImage last = Load(first, FRAMES - 1);
  EXPECT_EQ(last.width, WIDTH);
  EXPECT_EQ(last.height, HEIGHT);
  WavSound sound;
  ASSERT_TRUE(ReadWav(first + "/audio.wav", &sound));
  EXPECT_EQ(sound.rate, RATE);
  EXPECT_EQ(sound.channels, 2);
  EXPECT_EQ(sound.bits, 16);
  EXPECT_EQ(sound.samples.size(), static_cast<size_t>(RATE) * SECONDS * 2);
}

// Silence until the frame that starts the music, then the ring as the device
// played it: the offline render, sample for sample.
TEST_F(CaptureRunTest, SoundIsTheOfflineRenderAfterTheMusicStarts) {
  MakeLongRuns();
  ASSERT_EQ(first_run.exit_code, 0) << first_run.output;
  WavSound sound;
  ASSERT_TRUE(ReadWav(first + "/audio.wav", &sound));
  const size_t lead = static_cast<size_t>(MusicStartFrame()) * AUDIO_FRAMES_PER_VIDEO_FRAME * 2;
  ASSERT_EQ(sound.samples.size(), lead + song.pcm.size());
  for (size_t i = 0; i < lead; ++i) ASSERT_EQ(sound.samples[i], 0) << "sample " << i;
  size_t differing = 0, first_difference = 0;
  for (size_t i = 0; i < song.pcm.size(); ++i) {
    if (sound.samples[lead + i] != song.pcm[i] && differing++ == 0) first_difference = i;
  }
  EXPECT_EQ(differing, 0u) << "first at song frame " << first_difference / 2;
}

TEST_F(CaptureRunTest, TwoRunsGiveTheSameFrames) {
  MakeLongRuns();
  ASSERT_EQ(first_run.exit_code, 0) << first_run.output;
  ASSERT_EQ(second_run.exit_code, 0) << second_run.output;
  ASSERT_EQ(CountFrames(second), FRAMES);
  for (int i = 0; i < FRAMES; ++i) ASSERT_TRUE(SameFile(Frame(first, i), Frame(second, i))) << "frame " << i;
}

// The looks at the frames where the timeline and the heard song put them:
// the flash of order 0 on the frame after the one that starts the music (the
// first on which the device has played some of it), the flash of order 1 on
// the first frame that hears its row 0.
TEST_F(CaptureRunTest, LooksFollowTheHeardSongFrameByFrame) {
  MakeLongRuns();
  ASSERT_EQ(first_run.exit_code, 0) << first_run.output;
  const int start = MusicStartFrame();
  const int order_one = FirstFrameOfOrder(song, 1);
  ASSERT_GT(order_one, start + FPS) << "order 1 must start inside the capture";

  EXPECT_GT(ShareOf(Load(first, 0), BootBackground), 0.5) << "boot screen at frame 0";
  EXPECT_LT(ShareOf(Load(first, start), Lifted), 0.5) << "no flash before the music is heard";
  EXPECT_GT(ShareOf(Load(first, start + 1), Lifted), 0.95) << "flash of order 0 at frame " << start + 1;
  RgbImage noise = Load(first, start + FPS);
  EXPECT_LT(ShareOf(noise, Lifted), 0.5);
  EXPECT_LT(ShareOf(noise, BootBackground), 0.05);
  EXPECT_LT(ShareOf(Load(first, order_one - 1), Lifted), 0.5) << "frame " << order_one - 1;
  EXPECT_GT(ShareOf(Load(first, order_one), Lifted), 0.95) << "flash of order 1 at frame " << order_one;
}

// F3 pressed at 0.2 s goes down before frame 5 and acts after it: the scan
// lines are gone from frame 6 on. Escape at 1.0 s ends the video before
// frame 25.
TEST_F(CaptureRunTest, KeysActAtTheFramesOfTheirTimes) {
  const std::string plain = work_dir + "/plain";
  const std::string keyed = work_dir + "/keyed";
  Outcome plain_run = RunCapture("--size 320x200 --fps 25 --seconds 1 --frames-only --out " + plain);
  ASSERT_EQ(plain_run.exit_code, 0) << plain_run.output;
  Outcome run = RunCapture("--size 320x200 --fps 25 --seconds 4 --frames-only --key 0.2:F3 "
                           "--key 1.0:Escape --out " + keyed);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(CountFrames(keyed), 25);
  WavSound sound;
  ASSERT_TRUE(ReadWav(keyed + "/audio.wav", &sound));
  EXPECT_EQ(sound.samples.size(), static_cast<size_t>(RATE) * 2);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(SameFile(Frame(plain, i), Frame(keyed, i)), i <= 5) << "frame " << i;
  }
}

TEST_F(CaptureRunTest, WindowedAnswerRendersTheIntrosWindow) {
  const std::string windowed = work_dir + "/windowed";
  Outcome run = RunCapture("--windowed --size 640x400 --fps 10 --seconds 0.3 --frames-only --out " +
                           windowed);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ASSERT_EQ(CountFrames(windowed), 3);
  RgbImage image = Load(windowed, 0);
  EXPECT_EQ(image.width, 800);
  EXPECT_EQ(image.height, 500);
}

// One song loop: the video ends on the first frame by which the device has
// played the whole song, up to the tick on which it wraps to order 0. The
// offline render places that tick inside the first block that is back at
// order 0 after order 2.
TEST_F(CaptureRunTest, LoopLengthEndsWhereTheSongWraps) {
  const std::string looped = work_dir + "/looped";
  Outcome run = RunCapture("--size 160x100 --fps 25 --loops 1 --frames-only --out " + looped);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const int frames = CountFrames(looped);
  const int start = MusicStartFrame();
  SongReference whole = RenderSong(static_cast<int64_t>(RATE) * 120);
  int wrap_block = -1;
  for (size_t b = 1; b < whole.block_order.size() && wrap_block < 0; ++b) {
    if (whole.block_order[b] < whole.block_order[b - 1]) wrap_block = static_cast<int>(b);
  }
  ASSERT_GT(wrap_block, 0) << "the song wraps within two minutes";
  const int64_t played = static_cast<int64_t>(frames - start) * AUDIO_FRAMES_PER_VIDEO_FRAME;
  EXPECT_GE(played, static_cast<int64_t>(wrap_block) * BLOCK_FRAMES);
  EXPECT_LT(played - AUDIO_FRAMES_PER_VIDEO_FRAME, static_cast<int64_t>(wrap_block + 1) * BLOCK_FRAMES);
  WavSound sound;
  ASSERT_TRUE(ReadWav(looped + "/audio.wav", &sound));
  EXPECT_EQ(sound.samples.size(), static_cast<size_t>(frames) * AUDIO_FRAMES_PER_VIDEO_FRAME * 2);
}

struct BadArguments {
  const char* arguments;  // OUT stands for a path in the work folder
  const char* message;
};

// Every refusal says why, exits non-zero and leaves nothing behind.
TEST_F(CaptureRunTest, BadArgumentsAndOutputsAreRefused) {
  const BadArguments cases[] = {
      {"--size 320 --out OUT", "bad size"},
      {"--size 8x200 --out OUT", "bad size"},
      {"--size 320x200x3 --out OUT", "bad size"},
      {"--fps 0 --out OUT", "bad frame rate"},
      {"--fps 29.97 --out OUT", "bad frame rate"},
      {"--fps 1000 --out OUT", "bad frame rate"},
      {"--seconds -1 --out OUT", "bad length"},
      {"--seconds 0 --out OUT", "bad length"},
      {"--seconds 2 --loops 1 --out OUT", "not both"},
      {"--key 1.0:F9 --out OUT", "unknown key"},
      {"--key F1 --out OUT", "TIME:NAME"},
      {"--key x:F1 --out OUT", "bad key time"},
      {"--frobnicate --out OUT", "unknown argument"},
      {"--seconds 1", "no output"},
      {"--seconds 1 --frames-only --out OUT/deeper", "cannot make the folder"},
      {"--seconds 1 --out OUT/deeper.mp4", "cannot write"},
  };
  for (const BadArguments& test : cases) {
    std::string arguments = test.arguments;
    const std::string out = work_dir + "/refused";
    for (size_t at; (at = arguments.find("OUT")) != std::string::npos;) arguments.replace(at, 3, out);
    Outcome run = RunCapture("--size 320x200 " + arguments);
    EXPECT_NE(run.exit_code, 0) << arguments;
    EXPECT_NE(run.output.find(test.message), std::string::npos) << arguments << "\n" << run.output;
    EXPECT_FALSE(Exists(out)) << arguments;
  }
}

TEST_F(CaptureRunTest, FolderThatIsNotEmptyIsLeftAlone) {
  const std::string busy = work_dir + "/busy";
  ASSERT_EQ(mkdir(busy.c_str(), 0777), 0);
  FILE* file = fopen((busy + "/keep.txt").c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("mine", file);
  fclose(file);
  Outcome run = RunCapture("--size 320x200 --seconds 1 --frames-only --out " + busy);
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.output.find("not empty"), std::string::npos) << run.output;
  EXPECT_TRUE(Exists(busy + "/keep.txt"));
  EXPECT_FALSE(Exists(busy + "/audio.wav"));
}

TEST_F(CaptureRunTest, Mp4HasExactDurationAndBothStreams) {
  if (system("command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null") != 0) {
    FAIL() << "ffmpeg and ffprobe are needed (scripts/install-deps.sh test installs them)";
  }
  const std::string mp4 = work_dir + "/tiny.mp4";
  Outcome run = RunCapture("--size 320x200 --fps 25 --seconds 2 --out " + mp4);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string probe = work_dir + "/probe.txt";
  ASSERT_EQ(system(("ffprobe -v error -show_entries stream=codec_type,nb_frames,sample_rate "
                    "-show_entries format=duration -of compact '" + mp4 + "' > '" + probe + "'")
                       .c_str()),
            0);
  std::vector<uint8_t> bytes;
  ReadWholeFile(probe, &bytes);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("codec_type=video|nb_frames=50"), std::string::npos) << text;
  EXPECT_NE(text.find("codec_type=audio"), std::string::npos) << text;
  EXPECT_NE(text.find("sample_rate=44100"), std::string::npos) << text;
  size_t at = text.find("format|duration=");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NEAR(atof(text.c_str() + at + 16), 2.0, 0.05) << text;
  // The parts it was made from are gone.
  EXPECT_FALSE(Exists(mp4 + ".video.mkv"));
  EXPECT_FALSE(Exists(mp4 + ".sound.wav"));
  EXPECT_FALSE(Exists(mp4 + ".joined.mp4"));
}

}  // namespace
