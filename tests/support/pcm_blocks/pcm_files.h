// Reading the sound files that pcm_blocks compares (raw 16-bit stereo, or a
// RIFF WAVE file of that format) and the arrival stamps of a recording, which
// tell at what wall-clock time each recorded frame was heard. Test code, one
// thread; POSIX stdio.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// Frames of a WAVE file (16-bit stereo PCM) or, for any other file, of raw
// s16le stereo. False with a reason when the file cannot be read or is a WAVE
// file of another format.
bool ReadPcmFrames(const std::string& path, std::vector<uint32_t>* frames, std::string* error);

// One line of a stamp file: by `unix_us` (wall clock, microseconds) the
// recording held `frames` frames.
struct PcmStamp {
  int64_t unix_us;
  int64_t frames;
};

bool ReadPcmStamps(const std::string& path, std::vector<PcmStamp>* stamps, std::string* error);

// When recorded frame `frame` was heard, in wall-clock microseconds: the time
// of the first stamp that holds it, less the frames that came after it in
// that piece. -1 when no stamp holds it.
int64_t HeardUnixMicroseconds(const std::vector<PcmStamp>& stamps, int64_t frame, int32_t rate);

// The recorded frame heard at wall-clock time `unix_us`: the inverse of
// HeardUnixMicroseconds. -1 when that time is after the last stamp or the
// rate makes no sense; 0 when it is before the first.
int64_t RecordedFrameAtUnixMicroseconds(const std::vector<PcmStamp>& stamps, int64_t unix_us, int32_t rate);
