// Where the frames and the sound go: an MP4 made by ffmpeg (frames through a
// pipe into a video-only file, then joined with the WAV of the sound), or a
// folder of numbered PNG frames beside that WAV. Main thread of the capture.
#pragma once

#include <stdint.h>

#include <string>

#include "tools/capture/ffmpeg_process.h"
#include "tools/capture/png_file.h"

enum class VideoMode { MP4, FRAMES };

struct VideoOutput {
  VideoMode mode;
  std::string out;  // the MP4 file, or the folder of frames
  std::string video_part;  // MP4: the video-only file while frames come in
  std::string joined_part;  // MP4: the joined file before it takes out's name
  std::string wav_path;  // the sound: beside the MP4 while it is made, or in the folder
  int width, height, fps;
  int64_t frames;  // written so far
  bool made_folder;
  FfmpegProcess ffmpeg;
  PngScratch png;
  std::string error;
};

// Prepares the output for frames of width × height. False with a message in
// output->error when it cannot be written; nothing is left behind then.
bool OpenVideoOutput(VideoOutput* output, VideoMode mode, const std::string& out, int width,
                     int height, int fps);
// Writes the next frame (width × height × 3 RGB bytes, top row first).
bool WriteVideoFrame(VideoOutput* output, const uint8_t* rgb);
const std::string& VideoOutputError(const VideoOutput* output);
// After the last frame and the closed WAV: MP4 joins picture and sound into
// `out`; the folder is complete as it is. False with output->error set.
bool FinishVideoOutput(VideoOutput* output);
// Removes whatever this output has written, the WAV included.
void AbandonVideoOutput(VideoOutput* output);

// The frame file for frame `index` in the folder mode.
std::string FramePath(const VideoOutput* output, int64_t index);
