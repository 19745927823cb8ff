// Runs the xm2wav executable on songs written by the XM writer and checks its
// exit codes, messages, header lines, report, the length of a render once
// through the song, and that its samples are the offline renderer's. Test
// code; each test works in its own temporary directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/offline_render.h"
#include "replayer/module.h"
#include "tools/xm_bytes/xm_bytes.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

std::string Slurp(const std::string& path) {
  std::string text;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char chunk[4096];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, n);
  fclose(file);
  return text;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

struct ToolRun {
  int exit_code;
  std::string out;
  std::string err;
};

class Xm2Wav : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/xm2wav_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override { ASSERT_EQ(0, system(("rm -rf '" + dir_ + "'").c_str())); }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  std::string Save(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = PathOf(name);
    FILE* file = fopen(path.c_str(), "wb");
    EXPECT_NE(nullptr, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return path;
  }

  ToolRun Xm2wav(const std::string& arguments) const {
    const std::string out = PathOf("stdout.txt"), err = PathOf("stderr.txt");
    const std::string command = std::string(XM2WAV_PATH) + " " + arguments + " >'" + out + "' 2>'" + err + "'";
    const int status = system(command.c_str());
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  }

  std::string dir_;
};

// Three orders over two patterns; the second order breaks to row 2 of the
// third, which ends the song; one instrument with a looping sample.
XmSong ReportSong() {
  XmSong song;
  song.name = "report song";
  song.channels = 3;
  song.tempo = 3;
  song.bpm = 125;
  song.orders = {0, 1, 0};
  XmPattern first;
  first.rows = 8;
  first.cells.resize(24);
  first.cells[0] = {49, 1, 0x40, 0x0F, 0x06};  // F06: not performed
  first.cells[4] = {0, 0, 0x05, 0x0E, 0x91};  // volume 05 and E91: not performed
  first.cells[8] = {0, 0, 0x55, 0x05, 0x00};  // 5 without slide: performed; volume 55 not
  first.cells[9] = {52, 1, 0x00, 0x05, 0x30};  // 5 with its slide part
  first.cells[10] = {0, 0, 0x65, 0x0A, 0x0F};  // performed
  XmPattern second = first;
  second.cells.assign(24, XmCell{});
  second.cells[3 * 3 + 1] = {0, 0, 0, 0x0D, 0x02};  // row 3: break to row 2
  second.cells[0] = {37, 1, 0, 0x14, 0x00};  // key-off effect: performed
  song.patterns = {first, second};
  XmInstrument instrument;
  XmSample sample;
  for (int k = 0; k < 64; ++k) sample.frames8.push_back(static_cast<int8_t>(k % 16 < 8 ? 60 : -60));
  sample.loop_type = 1;
  sample.loop_length = 64;
  instrument.samples = {sample};
  song.instruments = {instrument};
  return song;
}

struct WavInfo {
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

WavInfo ReadWav(const std::string& path) {
  const std::string bytes = Slurp(path);
  WavInfo info;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return info;
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8)); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16)); };
  info.channels = u16(22);
  info.rate = u32(24);
  info.bits = u16(34);
  const uint32_t data_bytes = u32(40);
  EXPECT_EQ(bytes.size(), 44u + data_bytes);
  EXPECT_EQ(36u + data_bytes, u32(4));
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) info.samples.push_back(static_cast<int16_t>(u16(at)));
  return info;
}

TEST_F(Xm2Wav, RefusesWithOneLineAndWritesNothing) {
  XmSong wide = ReportSong();
  wide.channels = 40;
  XmSong no_rows = ReportSong();
  std::vector<uint8_t> no_rows_file = WriteXm(no_rows);
  XmFileLayout layout;
  WriteXm(no_rows, &layout);
  PatchU16(no_rows_file, layout.pattern_offsets[1] + 5, 0);
  struct Case {
    std::string song;
    std::string output;
    std::string message;
  } cases[] = {
      {Save("text.xm", {'h', 'e', 'l', 'l', 'o'}), PathOf("a.wav"), ": not an XM file\n"},
      {Save("wide.xm", WriteXm(wide)), PathOf("b.wav"), ": 40 channels, at most 32\n"},
      {Save("rows.xm", no_rows_file), PathOf("c.wav"), ": pattern 1 has 0 rows, 1 to 256\n"},
      {PathOf("missing.xm"), PathOf("d.wav"), ": cannot open\n"},
      {Save("good.xm", WriteXm(ReportSong())), PathOf("no/such/dir/e.wav"), ": cannot write\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolRun run = Xm2wav(c.song + " " + c.output);
    EXPECT_EQ(1, run.exit_code);
    const std::string named = c.message == ": cannot write\n" ? c.output : c.song;
    EXPECT_EQ("xm2wav: " + named + c.message, run.err);
    EXPECT_FALSE(Exists(c.output));
    EXPECT_FALSE(Exists(c.output + ".part"));
  }
  EXPECT_EQ(1, Xm2wav(PathOf("good.xm")).exit_code);  // no output named
  EXPECT_EQ(1, Xm2wav(PathOf("good.xm") + " " + PathOf("f.wav") + " --seconds -2").exit_code);
  EXPECT_FALSE(Exists(PathOf("f.wav")));
}

TEST_F(Xm2Wav, PrintsTheHeader) {
  const std::string song = Save("song.xm", WriteXm(ReportSong()));
  const ToolRun run = Xm2wav(song + " " + PathOf("out.wav"));
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\"report song\""));
  for (const char* line : {"channels     3\n", "patterns     2 (2 slots)\n", "instruments  1\n",
                           "orders       3, restart at 0: 0 1 0\n", "speed        3 ticks per row\n",
                           "bpm          125\n", "frequencies  linear\n"}) {
    EXPECT_NE(std::string::npos, run.out.find(line)) << line;
  }
  EXPECT_EQ(std::string::npos, run.out.find("not performed"));  // only with --report
}

TEST_F(Xm2Wav, ReportListsWhatTheEngineIgnores) {
  const std::string song = Save("song.xm", WriteXm(ReportSong()));
  const ToolRun run = Xm2wav(song + " " + PathOf("out.wav") + " --report");
  ASSERT_EQ(0, run.exit_code) << run.err;
  const std::string expected_lines[] = {
      "order 0 (pattern 0) row 0 channel 1: effect F06 (15) is not performed\n",
      "order 0 (pattern 0) row 1 channel 2: effect E91 (14) is not performed\n",
      "order 0 (pattern 0) row 1 channel 2: volume column 05 is not performed\n",
      "order 0 (pattern 0) row 2 channel 3: volume column 55 is not performed\n",
      "order 0 (pattern 0) row 3 channel 1: effect 530: its volume slide is not performed\n",
      "order 2 (pattern 0) row 0 channel 1: effect F06 (15) is not performed\n",
      "10 commands not performed\n",
  };
  for (const std::string& line : expected_lines) EXPECT_NE(std::string::npos, run.out.find(line)) << line;
  EXPECT_EQ(std::string::npos, run.out.find("pattern 1)"));  // key-off, break: performed
  EXPECT_EQ(std::string::npos, run.out.find("row 3 channel 2"));  // A0F and 65: performed
}

TEST_F(Xm2Wav, RendersOnceThroughTheSongAndAgainTheSame) {
  const std::string song = Save("song.xm", WriteXm(ReportSong()));
  // The intro engine ignores the song's F06, so its rows keep 3 ticks.
  ASSERT_EQ(0, Xm2wav("--engine intro " + song + " " + PathOf("one.wav")).exit_code);
  ASSERT_EQ(0, Xm2wav("--engine intro " + song + " " + PathOf("two.wav")).exit_code);
  const WavInfo wav = ReadWav(PathOf("one.wav"));
  EXPECT_EQ(44100u, wav.rate);
  EXPECT_EQ(2, wav.channels);
  EXPECT_EQ(16, wav.bits);
  // 8 rows of order 0, rows 0..3 of order 1, rows 2..7 of order 2; 3 ticks a
  // row, 882 frames a tick at 125 BPM.
  EXPECT_EQ((8 + 4 + 6) * 3 * 882 * 2u, wav.samples.size());
  EXPECT_EQ(Slurp(PathOf("one.wav")), Slurp(PathOf("two.wav")));
  bool any_sound = false;
  for (int16_t s : wav.samples) any_sound = any_sound || s != 0;
  EXPECT_TRUE(any_sound);
}

// From order 1: its rows 0..3, then the break to rows 2..7 of order 2, the
// song's end; an order the song does not have is refused.
TEST_F(Xm2Wav, OrderStartsTheRenderThere) {
  const std::string song = Save("song.xm", WriteXm(ReportSong()));
  // The intro engine, which leaves the song's F06 out: 3 ticks a row.
  const ToolRun run = Xm2wav("--engine intro " + song + " " + PathOf("from1.wav") + " --order 1");
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ((4 + 6) * 3 * 882 * 2u, ReadWav(PathOf("from1.wav")).samples.size());
  // The tracker engine plays until a row comes again: order 1, order 2 from
  // row 2, then the restart into order 0, whose F06 makes 6 ticks a row.
  ASSERT_EQ(0, Xm2wav("--engine tracker " + song + " " + PathOf("tracker1.wav") + " --order 1").exit_code);
  EXPECT_EQ((4 * 3 + 6 * 3 + 8 * 6) * 882 * 2u, ReadWav(PathOf("tracker1.wav")).samples.size());

  const ToolRun past = Xm2wav(song + " " + PathOf("from3.wav") + " --order 3");
  EXPECT_EQ(1, past.exit_code);
  EXPECT_EQ("xm2wav: " + song + ": has no order 3 (its orders are 0 to 2)\n", past.err);
  EXPECT_FALSE(Exists(PathOf("from3.wav")));
  EXPECT_EQ(1, Xm2wav(song + " " + PathOf("x.wav") + " --order -1").exit_code);
  EXPECT_EQ(1, Xm2wav(song + " " + PathOf("x.wav") + " --order 1x").exit_code);
}

TEST_F(Xm2Wav, SecondsGiveThatLength) {
  const std::string song = Save("song.xm", WriteXm(ReportSong()));
  const ToolRun run = Xm2wav(song + " " + PathOf("long.wav") + " --seconds 1.5");
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(66150u * 2, ReadWav(PathOf("long.wav")).samples.size());
}

TEST_F(Xm2Wav, SamplesAreTheOfflineRenderersOwn) {
  const std::vector<uint8_t> compared_song = WriteXm(ReportSong());
  const std::string song = Save("song.xm", compared_song);
  ASSERT_EQ(0, Xm2wav(song + " " + PathOf("out.wav") + " --seconds 2").exit_code);
  const WavInfo wav = ReadWav(PathOf("out.wav"));

  Module* module = LoadModuleFromBytes(compared_song);
  ASSERT_NE(nullptr, module);
  OfflineRender render;
  ASSERT_TRUE(BeginOfflineRender(&render, module));
  std::vector<int16_t> direct(wav.samples.size());
  RenderOfflineFrames(&render, direct.data(), static_cast<int32_t>(direct.size() / 2));
  EndOfflineRender(&render);
  FreeModule(module);
  EXPECT_TRUE(direct == wav.samples);
}

// Each channel soloed, the renders add up to the whole mix (to the rounding of
// each 16-bit sample), and a solo render of a channel that plays is not the
// whole mix. Channels 0 and 1 play notes, channel 2 only a break.
TEST_F(Xm2Wav, SolosAddUpToTheMix) {
  XmSong two_voices = ReportSong();
  two_voices.patterns[0].cells[1] = {61, 1, 0x30, 0, 0};
  const std::string song = Save("song.xm", WriteXm(two_voices));
  ASSERT_EQ(0, Xm2wav(song + " " + PathOf("all.wav")).exit_code);
  const WavInfo all = ReadWav(PathOf("all.wav"));
  std::vector<int32_t> sum(all.samples.size(), 0);
  for (int channel = 0; channel < 3; ++channel) {
    const std::string out = PathOf("solo" + std::to_string(channel) + ".wav");
    const ToolRun run = Xm2wav(song + " " + out + " --solo " + std::to_string(channel));
    ASSERT_EQ(0, run.exit_code) << run.err;
    const WavInfo solo = ReadWav(out);
    ASSERT_EQ(all.samples.size(), solo.samples.size());
    if (channel < 2) {
      EXPECT_FALSE(solo.samples == all.samples) << "channel " << channel;
    }
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += solo.samples[i];
  }
  int32_t worst = 0;
  for (size_t i = 0; i < sum.size(); ++i) worst = std::max(worst, abs(sum[i] - all.samples[i]));
  EXPECT_LE(worst, 2);
  EXPECT_EQ(1, Xm2wav(song + " " + PathOf("x.wav") + " --solo 32").exit_code);
  EXPECT_EQ(1, Xm2wav(song + " " + PathOf("x.wav") + " --solo one").exit_code);
}

}  // namespace

// A device or pipe named as the output is written in place: replacing it by
// a renamed file would, run as root on /dev/null, leave the system a regular
// file there.
TEST_F(Xm2Wav, APipeIsWrittenInPlaceAndKept) {
  const std::string song = Save("song.xm", WriteXm(ReportSong()));
  const std::string pipe = PathOf("pipe.wav");
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
  // Opened for reading first, so that the tool's open does not wait; 0.1 s
  // of sound fits in the pipe's buffer.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ToolRun run = Xm2wav(song + " " + pipe + " --seconds 0.1");
  EXPECT_EQ(0, run.exit_code) << run.err;
  std::string bytes;
  char chunk[4096];
  ssize_t n = 0;
  while ((n = read(reader, chunk, sizeof(chunk))) > 0) bytes.append(chunk, static_cast<size_t>(n));
  close(reader);
  struct stat info;
  ASSERT_EQ(0, stat(pipe.c_str(), &info));
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_FALSE(Exists(pipe + ".part"));
  EXPECT_EQ(44u + 4410u * 4u, bytes.size());
  EXPECT_EQ("RIFF", bytes.substr(0, 4));
}
