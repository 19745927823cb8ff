// The state of one capture, shared by the capture platform's services: the
// video clock (frames presented so far), the schedule of key presses, where
// frames and sound go, and how the run ends. Main thread, except where a
// field says otherwise. The audio side is in capture_wave_out.h.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

constexpr int CAPTURE_AUDIO_RATE = 44100;
// The counter runs at fps × this, so that frame n is exactly n × this ticks.
constexpr int64_t COUNTER_TICKS_PER_FRAME = 1000000;

struct VideoOutput;
struct WavFile;
struct ProgressBar;

struct KeyEvent {
  int64_t frame;  // video frame before which the key goes down
  int virtual_key;
};

struct CaptureRun {
  int fps;
  int screen_width, screen_height;  // what GetSystemMetrics reports
  bool answer_fullscreen;  // answer to the first Yes/No question
  int video_width, video_height;  // size of every frame written

  int64_t frames_presented;  // the video clock: frame n is shown at n / fps
  int64_t total_frames;  // the run ends once this many are presented
  // With a length in song loops: the song's frames, counted from the frame
  // at which the device starts; 0 when the length is fixed in frames.
  int64_t song_audio_frames;

  std::vector<KeyEvent> keys;  // sorted by frame
  size_t next_key;  // first key not yet pressed
  std::vector<KeyEvent> releases;  // keys down, released before `frame`

  VideoOutput* video;
  WavFile* audio;
  ProgressBar* progress;
  std::vector<uint8_t> frame_rgb;  // video_width × video_height × 3, top row first

  bool question_answered;
  bool end_requested;  // all frames are in: the queue delivers WM_CLOSE
  bool close_sent;
  bool ended_by_escape;
  bool failed;
  std::string failure;
};

extern CaptureRun capture_run;

// Audio frames from the video's start to the start of video frame n:
// round(n × 44100 / fps), halves up. Differences of these give each frame its
// share, so the sound's length is exact for any length in frames.
int64_t AudioFramesAtVideoFrame(int64_t frame, int fps);

// Ends the run early with a reason; the message queue then closes the intro.
void FailCapture(const std::string& reason);

// Called by SwapBuffers with the drawn picture (RGBA, bottom row first, as
// GL stores it): writes it as the next frame, moves the clock and the sound
// on by one frame and asks for the end after the last one.
void PresentCaptureFrame(const uint8_t* rgba, int width, int height);
