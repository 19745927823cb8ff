// snowfield-capture: runs the intro's own AppMain over the capture platform,
// whose clock and play position advance by exactly one frame per presented
// frame, and writes what it shows and plays as an MP4 (or PNG frames and a
// WAV). Main thread; depends on the program, the capture platform and the
// outputs.
#include <math.h>
#include <signal.h>
#include <stdio.h>

#include <algorithm>

#include "shell/app_main.h"
#include "shell/display_window.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/capture_run.h"
#include "tools/capture/ffmpeg_process.h"
#include "tools/capture/progress_bar.h"
#include "tools/capture/song_length.h"
#include "tools/capture/video_output.h"
#include "tools/capture/wav_file.h"

namespace {

// The intro starts its music on the first frame whose float time passes 3 s.
constexpr float MUSIC_START_SECONDS = 3.0f;

// Steps through frame numbers using the same float rounding as the start test. The comparison is
// strict: at 60 fps, frame 180 is exactly 3.0 s and does not pass, so the result is 181.
int64_t ExpectedMusicStartFrame(int fps) {
  int64_t frame = 0;
  while (static_cast<float>(static_cast<double>(frame) / fps) <= MUSIC_START_SECONDS) ++frame;
  return frame;
}

// The first frame shown at or after the key's time.
int64_t FrameOfTime(double seconds, int fps) {
  // The small subtraction absorbs rounding error in the product: 0.07 s at 100 fps comes out just
  // above 7 and would otherwise land on frame 8. A time between frames moves up, so 0.01 s at 60
  // fps gives frame 1.
  return static_cast<int64_t>(ceil(seconds * fps - 1e-6));
}

// Shared exit once the video output is open. The WAV may not have been opened yet, hence the null
// test. Returns the process exit code, so callers can return its result directly.
int Fail(VideoOutput* output, WavFile* wav, const std::string& reason) {
  if (wav->file != nullptr) CloseWavFile(wav);
  AbandonVideoOutput(output);
  fprintf(stderr, "snowfield-capture: %s\n", reason.c_str());
  return 1;
}

}  // namespace

// Exit codes are 2 for a bad command line, 1 for a failed capture and 0 for success or help. The
// global run record has to be filled in before AppMain, because the platform calls made inside it
// read that record.
int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a failed write
  CaptureOptions options;
  std::string error;
  bool help = false;
  if (!ParseCaptureOptions(argc, argv, &options, &error, &help)) {
    fprintf(stderr, "snowfield-capture: %s\n%s", error.c_str(), CaptureUsage());
    return 2;
  }
  if (help) {
    fputs(CaptureUsage(), stdout);
    return 0;
  }

  VideoMode mode = VideoMode::FRAMES;
  std::string out = options.out;
  if (!options.frames_only && FfmpegAvailable()) {
    mode = VideoMode::MP4;
  } else if (!options.frames_only) {
    // The name now serves as a folder, so intro.mp4 becomes intro. The length test keeps a bare
    // ".mp4" from turning into an empty name.
    if (out.size() > 4 && out.compare(out.size() - 4, 4, ".mp4") == 0) out.resize(out.size() - 4);
    fprintf(stderr, "snowfield-capture: ffmpeg is not installed: writing PNG frames and a WAV into %s/\n",
            out.c_str());
  }

  CaptureRun& run = capture_run;
  run.fps = options.fps;
  run.screen_width = options.screen_width;
  run.screen_height = options.screen_height;
  run.answer_fullscreen = options.fullscreen;
  // The video's size is settled here for the whole run; if the intro later switches between window
  // and full screen, ConvertFrame scales its picture to this size.
  run.video_width = options.fullscreen ? options.screen_width : DEFAULT_WINDOW_WIDTH;
  run.video_height = options.fullscreen ? options.screen_height : DEFAULT_WINDOW_HEIGHT;
  // Three bytes per pixel, allocated once. ConvertFrame writes through the raw pointer and relies
  // on this size.
  run.frame_rgb.assign(static_cast<size_t>(run.video_width) * run.video_height * 3, 0);
  if (options.seconds > 0.0) {
    // Rounds to the nearest whole frame: 2.5 s at 30 fps gives 75. song_audio_frames stays 0 here,
    // which keeps UpdateLoopLength from changing the total.
    run.total_frames = llround(options.seconds * options.fps);
  } else {
    // The estimate below rounds the song up to whole video frames: at 60 fps, 441000 audio frames
    // make 600 and 441001 make 601. It must reach past the music's start, or the run would end
    // before UpdateLoopLength can settle the real length.
    run.song_audio_frames = SongLoopFrames(options.loops);
    if (run.song_audio_frames <= 0) {
      fprintf(stderr, "snowfield-capture: the song's length could not be found; give --seconds\n");
      return 1;
    }
    // Settled once the music has started; until then, for the progress bar.
    run.total_frames = ExpectedMusicStartFrame(options.fps) +
                       (run.song_audio_frames * options.fps + CAPTURE_AUDIO_RATE - 1) / CAPTURE_AUDIO_RATE;
  }
  for (const ScheduledKey& key : options.keys) {
    run.keys.push_back(KeyEvent{FrameOfTime(key.seconds, options.fps), key.virtual_key});
  }
  // PostScheduledKeys only moves forward and stops at the first key still to come, so the list
  // must be in frame order. The stable sort keeps presses on the same frame in command-line order.
  std::stable_sort(run.keys.begin(), run.keys.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });

  VideoOutput video = {};
  WavFile wav = {};
  if (!OpenVideoOutput(&video, mode, out, run.video_width, run.video_height, options.fps)) {
    fprintf(stderr, "snowfield-capture: %s\n", video.error.c_str());
    return 1;
  }
  if (!OpenWavFile(&wav, video.wav_path.c_str(), CAPTURE_AUDIO_RATE)) {
    return Fail(&video, &wav, "cannot write " + video.wav_path);
  }
  ProgressBar progress = {};
  // These point at locals of main, which outlive the AppMain call that uses them.
  run.video = &video;
  run.audio = &wav;
  run.progress = &progress;

  StartProgress(&progress);
  // Frames and sound are written from inside this call. The exit code only feeds an error message;
  // the checks below judge success from the run's state.
  int exit_code = AppMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW);
  const double elapsed = FinishProgress(&progress);

  // Tested before the frame count, because a failure also cuts the run short and the general
  // message would hide its reason.
  if (run.failed) return Fail(&video, &wav, run.failure);
  // A scheduled Escape is a valid early end, and the shorter video is kept.
  if (run.frames_presented < run.total_frames && !run.ended_by_escape) {
    return Fail(&video, &wav,
                "the intro ended after " + std::to_string(run.frames_presented) + " of " +
                    std::to_string(run.total_frames) + " frames (exit code " +
                    std::to_string(exit_code) + ")");
  }
  // Reached when Escape ended the run before its first frame; the total is at least 1, so other
  // empty runs are caught above.
  if (run.frames_presented == 0) return Fail(&video, &wav, "the intro showed no frame");
  const int64_t audio_frames = wav.frames;
  // The sound file is closed before the video output is finished, so that it is complete by then.
  if (!CloseWavFile(&wav)) return Fail(&video, &wav, "cannot write " + video.wav_path);
  if (!FinishVideoOutput(&video)) return Fail(&video, &wav, video.error);

  const double seconds = static_cast<double>(run.frames_presented) / options.fps;
  printf("snowfield-capture: %s: %lld frames of %dx%d at %d fps (%.3f s), %lld frames of %d Hz stereo sound\n",
         out.c_str(), static_cast<long long>(run.frames_presented), run.video_width,
         run.video_height, options.fps, seconds, static_cast<long long>(audio_frames),
         CAPTURE_AUDIO_RATE);
  printf("snowfield-capture: captured in %.2f s: %.1f frames per second\n", elapsed,
         elapsed > 0.0 ? static_cast<double>(run.frames_presented) / elapsed : 0.0);
  if (mode == VideoMode::FRAMES) {
    printf("join them with: ffmpeg -framerate %d -i '%s/frame_%%06d.png' -i '%s' -c:v libx264 "
           "-pix_fmt yuv420p -c:a aac '%s.mp4'\n",
           options.fps, out.c_str(), video.wav_path.c_str(), out.c_str());
  }
  return 0;
}
