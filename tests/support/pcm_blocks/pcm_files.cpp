// The file readers of pcm_files.h. Test code, one thread; stdio only.
#include "tests/support/pcm_blocks/pcm_files.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

// Loads sound files and stamp files into vectors, and maps recorded frames to wall-clock times and
// back. ReadPcmFrames takes the whole file in through Slurp, finds the sample bytes and has
// PackFrames turn each four into one word, the left sample in the low half. The two time functions
// binary search the stamps they are given, normally those from ReadPcmStamps, so the list must
// ascend in both of its fields.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool Slurp(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  uint8_t chunk[65536];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  // fread gives 0 at the end of the file and on an error alike; only ferror tells them apart.
  bool ok = ferror(file) == 0;
  fclose(file);
  return ok;
}

void PackFrames(const uint8_t* data, size_t bytes, std::vector<uint32_t>* frames) {
  // The division drops an incomplete last frame: 10 bytes give 2 frames.
  size_t count = bytes / 4;
  frames->resize(count);
  for (size_t i = 0; i < count; ++i) (*frames)[i] = Le32(data + 4 * i);
}

}  // namespace

bool ReadPcmFrames(const std::string& path, std::vector<uint32_t>* frames, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!Slurp(path, &bytes)) {
    *error = "cannot read " + path;
    return false;
  }
  // The size test comes first so that neither memcmp reads past a short file. Whatever lacks the
  // two tags is taken whole as raw samples, not refused.
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 || memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    PackFrames(bytes.data(), bytes.size(), frames);
    return true;
  }
  // Walk the chunks: "fmt " must say 16-bit stereo PCM, "data" holds it.
  bool format_ok = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = Le32(bytes.data() + at + 4);
    const uint8_t* body = bytes.data() + at + 8;
    // The loop's condition leaves at least 8 bytes from `at`, so this cannot wrap below zero.
    size_t available = bytes.size() - at - 8;
    if (memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16 && available >= 16) {
      format_ok = Le16(body) == 1 && Le16(body + 2) == 2 && Le16(body + 14) == 16;
      if (!format_ok) {
        *error = path + " is not 16-bit stereo PCM";
        return false;
      }
    } else if (memcmp(bytes.data() + at, "data", 4) == 0) {
      if (!format_ok) {
        *error = path + " has its data before its format";
        return false;
      }
      // A chunk that claims more bytes than the file holds is cut to what is there.
      PackFrames(body, std::min<size_t>(size, available), frames);
      return true;
    }
    // RIFF pads a chunk of odd size to an even one: size 5 moves on by 8 + 5 + 1 = 14.
    at += 8 + static_cast<size_t>(size) + (size & 1);
  }
  *error = path + " has no data chunk";
  return false;
}

bool ReadPcmStamps(const std::string& path, std::vector<PcmStamp>* stamps, std::string* error) {
  FILE* file = fopen(path.c_str(), "r");
  if (file == nullptr) {
    *error = "cannot read " + path;
    return false;
  }
  stamps->clear();
  long long unix_us = 0;
  long long frames = 0;
  while (fscanf(file, "%lld %lld", &unix_us, &frames) == 2) stamps->push_back({unix_us, frames});
  fclose(file);
  return true;
}

int64_t HeardUnixMicroseconds(const std::vector<PcmStamp>& stamps, int64_t frame, int32_t rate) {
  // Frames count from 0, so a stamp of 480 frames holds 0 to 479, and frame 480 needs the next
  // stamp.
  auto holds = std::upper_bound(stamps.begin(), stamps.end(), frame,
                                [](int64_t f, const PcmStamp& stamp) { return f < stamp.frames; });
  if (holds == stamps.end() || rate <= 0) return -1;
  // At 48000 Hz, frame 240 under the stamp {1000000, 480} was heard 240 frames, or 5000 us,
  // earlier: at 995000.
  return holds->unix_us - (holds->frames - frame) * 1000000 / rate;
}

int64_t RecordedFrameAtUnixMicroseconds(const std::vector<PcmStamp>& stamps, int64_t unix_us, int32_t rate) {
  auto holds = std::lower_bound(stamps.begin(), stamps.end(), unix_us,
                                [](const PcmStamp& stamp, int64_t us) { return stamp.unix_us < us; });
  if (holds == stamps.end() || rate <= 0) return -1;
  // The piece that arrived at holds->unix_us was heard over the time just
  // before it, one frame per 1/rate s, but never before the previous piece.
  int64_t before = holds == stamps.begin() ? 0 : (holds - 1)->frames;
  // The added 500000 rounds to the nearest frame. With the stamp {1000000, 480} at 48000 Hz, time
  // 995000 gives 480 - 240 = 240.
  int64_t frame = holds->frames - ((holds->unix_us - unix_us) * rate + 500000) / 1000000;
  return std::max(frame, before);
}
