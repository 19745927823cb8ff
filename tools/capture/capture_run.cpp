// One frame step of the capture: the drawn picture goes out as the next video
// frame, the device's play position and the clock move on by one frame, and
// after the last frame the intro is asked to close. Main thread; depends on
// the video output, the wave-out, the progress bar.
#include "tools/capture/capture_run.h"

#include <string.h>

#include "tools/capture/capture_wave_out.h"
#include "tools/capture/progress_bar.h"
#include "tools/capture/video_output.h"

CaptureRun capture_run = {};

int64_t AudioFramesAtVideoFrame(int64_t frame, int fps) {
  return (frame * CAPTURE_AUDIO_RATE * 2 + fps) / (2 * static_cast<int64_t>(fps));
}

void FailCapture(const std::string& reason) {
  if (capture_run.failed) return;
  capture_run.failed = true;
  capture_run.failure = reason;
  capture_run.end_requested = true;
}

namespace {

// GL's rows run bottom-up, video rows top-down. A picture of another size
// (after a switch between window and full screen) is scaled to fit, keeping
// its shape, on black.
void ConvertFrame(const uint8_t* rgba, int width, int height) {
  const int out_width = capture_run.video_width;
  const int out_height = capture_run.video_height;
  uint8_t* out = capture_run.frame_rgb.data();
  if (width == out_width && height == out_height) {
    for (int y = 0; y < height; ++y) {
      const uint8_t* from = rgba + static_cast<size_t>(height - 1 - y) * width * 4;
      uint8_t* to = out + static_cast<size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x, from += 4, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      }
    }
    return;
  }
  memset(out, 0, capture_run.frame_rgb.size());
  // Fitted size: the smaller of the two scale factors, in whole pixels.
  int fit_width = out_width;
  int fit_height = static_cast<int>(static_cast<int64_t>(height) * out_width / width);
  if (fit_height > out_height) {
    fit_height = out_height;
    fit_width = static_cast<int>(static_cast<int64_t>(width) * out_height / height);
  }
  const int left = (out_width - fit_width) / 2;
  const int top = (out_height - fit_height) / 2;
  for (int y = 0; y < fit_height; ++y) {
    const int source_y = height - 1 - static_cast<int>(static_cast<int64_t>(y) * height / fit_height);
    uint8_t* to = out + (static_cast<size_t>(top + y) * out_width + left) * 3;
    for (int x = 0; x < fit_width; ++x, to += 3) {
      const int source_x = static_cast<int>(static_cast<int64_t>(x) * width / fit_width);
      const uint8_t* from = rgba + (static_cast<size_t>(source_y) * width + source_x) * 4;
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
}

// With a length in song loops, the end follows from the frame at which the
// ring started: the first frame by which the device has played the song.
void UpdateLoopLength() {
  const int64_t start = CaptureAudioStartFrame();
  if (capture_run.song_audio_frames <= 0 || start < 0) return;
  const int fps = capture_run.fps;
  const int64_t start_audio = AudioFramesAtVideoFrame(start, fps);
  int64_t total = start + capture_run.song_audio_frames * fps / CAPTURE_AUDIO_RATE;
  while (AudioFramesAtVideoFrame(total, fps) - start_audio < capture_run.song_audio_frames) ++total;
  capture_run.total_frames = total;
  capture_run.song_audio_frames = 0;  // settled
}

}  // namespace

void PresentCaptureFrame(const uint8_t* rgba, int width, int height) {
  if (capture_run.end_requested) return;  // frames after the end (or a failure) are not kept
  ConvertFrame(rgba, width, height);
  if (!WriteVideoFrame(capture_run.video, capture_run.frame_rgb.data())) {
    FailCapture(VideoOutputError(capture_run.video));
    return;
  }
  UpdateLoopLength();
  const int64_t next = capture_run.frames_presented + 1;
  const bool last = next >= capture_run.total_frames;
  if (!AdvanceCaptureAudio(next, !last)) return;
  capture_run.frames_presented = next;
  UpdateProgress(capture_run.progress, next, capture_run.total_frames);
  if (last) capture_run.end_requested = true;
}
