// The two outputs. MP4: ffmpeg reads raw RGB frames on a pipe and encodes
// them (H.264 where it has libx264) into a video-only file; afterwards a
// second ffmpeg run copies that picture and encodes the WAV as AAC into the
// MP4, written under a temporary name and renamed, so a failed run never
// leaves a half file under the final name. Main thread; ffmpeg, PNG writer.
#include "tools/capture/video_output.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

namespace {

// Takes frames one at a time and either pipes them to an encoder or writes each as a picture file.
// Opening creates the sound file's path for the caller to fill, then frames follow, and finishing
// comes after that sound file is closed. In MP4 mode finishing waits for the encoder, joins
// picture and sound, and renames the result. When a write or the finish fails, the pieces stay on
// disk until the caller abandons the output. Messages that quote errno are built before any
// cleanup that could change it.
std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + strerror(errno);
}

bool FolderIsEmpty(const std::string& path) {
  // A path that is no folder, or cannot be read, ends up here too and is refused like a full
  // folder.
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  bool empty = true;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) empty = false;
  }
  closedir(dir);
  return empty;
}

// A file can be made at `path`: made empty now, for ffmpeg to overwrite.
bool Touch(const std::string& path) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  fclose(file);
  return true;
}

// Options before "-i" describe the input. Raw video has no header, so size, pixel format and rate
// have to match the frames that WriteVideoFrame sends.
std::vector<std::string> EncodeArguments(const VideoOutput& output) {
  std::vector<std::string> arguments = {
      "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
      "-video_size", std::to_string(output.width) + "x" + std::to_string(output.height),
      "-framerate", std::to_string(output.fps), "-i", "-",
      // 4:2:0 wants even sides; an odd one gets a black edge.
      "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p"};
  if (FfmpegHasEncoder("libx264")) {
    arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "fast", "-crf", "18"});
  } else {
    arguments.insert(arguments.end(), {"-c:v", "mpeg4", "-q:v", "2"});
  }
  arguments.insert(arguments.end(), {"-f", "matroska", output.video_part});
  return arguments;
}

// Input 0 is the picture and input 1 the sound. The picture is copied without a second encoding,
// and "+faststart" moves the index to the front of the file.
std::vector<std::string> JoinArguments(const VideoOutput& output) {
  return {"-hide_banner", "-loglevel", "error", "-y", "-i", output.video_part, "-i",
          output.wav_path, "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac",
          "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4", output.joined_part};
}

}  // namespace

std::string FramePath(const VideoOutput* output, int64_t index) {
  char name[32];
  // Index 7 gives "/frame_000007.png". The zeros keep the names in order up to 999999, and the
  // buffer has room even for a 19-digit index.
  snprintf(name, sizeof(name), "/frame_%06lld.png", static_cast<long long>(index));
  return output->out + name;
}

bool OpenVideoOutput(VideoOutput* output, VideoMode mode, const std::string& out, int width,
                     int height, int fps) {
  output->mode = mode;
  output->out = out;
  output->width = width;
  output->height = height;
  output->fps = fps;
  output->frames = 0;
  output->made_folder = false;
  output->ffmpeg = FfmpegProcess{0, -1};
  output->error.clear();
  if (mode == VideoMode::FRAMES) {
    output->wav_path = out + "/audio.wav";
    // Trying mkdir first shows whether this run made the folder. One that already existed is
    // accepted only when empty, and made_folder then stays false so that it is not removed later.
    if (mkdir(out.c_str(), 0777) == 0) {
      output->made_folder = true;
    } else if (errno != EEXIST) {
      output->error = Reason("cannot make the folder", out);
      return false;
    } else if (!FolderIsEmpty(out)) {
      output->error = "the folder " + out + " exists and is not empty (or is not a folder)";
      return false;
    }
    // Creating the sound file now reveals an unwritable folder before any frame is made.
    if (!Touch(output->wav_path)) {
      output->error = Reason("cannot write", output->wav_path);
      AbandonVideoOutput(output);
      return false;
    }
    return true;
  }
  output->video_part = out + ".video.mkv";
  output->joined_part = out + ".joined.mp4";
  output->wav_path = out + ".sound.wav";
  if (!Touch(output->wav_path)) {
    output->error = Reason("cannot write", out);
    return false;
  }
  // The file is tried before ffmpeg starts, so an unwritable place costs no child process. On
  // failure the sound file already exists, hence the cleanup below.
  if (!Touch(output->video_part) || !StartFfmpeg(&output->ffmpeg, EncodeArguments(*output), true)) {
    output->error = Reason("cannot start ffmpeg for", out);
    AbandonVideoOutput(output);
    return false;
  }
  return true;
}

bool WriteVideoFrame(VideoOutput* output, const uint8_t* rgb) {
  // A 1920 × 1080 frame is 6,220,800 bytes.
  const size_t bytes = static_cast<size_t>(output->width) * output->height * 3;
  if (output->mode == VideoMode::MP4) {
    if (!WriteToFfmpeg(&output->ffmpeg, rgb, bytes)) {
      output->error = "ffmpeg stopped taking frames (see its message above)";
      return false;
    }
  } else {
    // The count of frames written is also the next index: after two frames comes frame_000002.png.
    const std::string path = FramePath(output, output->frames);
    if (!WritePngRgb(path.c_str(), output->width, output->height, rgb, &output->png)) {
      output->error = Reason("cannot write", path);
      return false;
    }
  }
  output->frames += 1;
  return true;
}

const std::string& VideoOutputError(const VideoOutput* output) { return output->error; }

bool FinishVideoOutput(VideoOutput* output) {
  if (output->mode == VideoMode::FRAMES) return true;
  // The video file is complete only once the encoder has exited, so the join cannot start earlier.
  if (!FinishFfmpeg(&output->ffmpeg)) {
    output->error = "ffmpeg failed to encode the frames";
    return false;
  }
  FfmpegProcess join = {0, -1};
  if (!StartFfmpeg(&join, JoinArguments(*output), false) || !FinishFfmpeg(&join)) {
    output->error = "ffmpeg failed to join picture and sound into " + output->out;
    return false;
  }
  // Both names lie in the same folder, so the rename replaces an older file in one step.
  if (rename(output->joined_part.c_str(), output->out.c_str()) != 0) {
    output->error = Reason("cannot write", output->out);
    return false;
  }
  unlink(output->video_part.c_str());
  unlink(output->wav_path.c_str());
  return true;
}

void AbandonVideoOutput(VideoOutput* output) {
  if (output->mode == VideoMode::MP4) {
    // ffmpeg is ended and reaped first, so it can no longer write to the files being removed.
    // Parts that do not exist yet just make unlink fail, which is ignored.
    KillFfmpeg(&output->ffmpeg);
    unlink(output->video_part.c_str());
    unlink(output->joined_part.c_str());
    unlink(output->wav_path.c_str());
    return;
  }
  // Removes files by the names this run gave them, so anything else in the folder stays.
  for (int64_t i = 0; i < output->frames; ++i) unlink(FramePath(output, i).c_str());
  unlink(output->wav_path.c_str());
  // Has to come last, since rmdir only removes an empty folder.
  if (output->made_folder) rmdir(output->out.c_str());
}
