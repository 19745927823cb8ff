// Reads an XM file through the stream handles into a Module. Every block it
// allocates is zero-filled by GlobalAlloc and owned by the Module, so that a
// refused file is released by FreeModule whatever stage it reached. Main
// thread, before playback; depends on stream_handle, the platform allocator.
//
// Malformed files never make the loader read or write outside its blocks:
// counts that would index past a table are refused or clamped, loops are cut
// to their sample, and sample blocks are bounded by what the stream's reads
// return, whatever its seeks and tells say.
#include "replayer/xm_loader.h"

#include <string.h>

#include "replayer/engine_choice.h"
#include "replayer/stream_handle.h"
#include "replayer/tick_engine.h"
#include "shell/platform/platform.h"

namespace {

constexpr char XM_MAGIC[] = "Extended Module: ";
constexpr int32_t XM_MAGIC_LENGTH = 17;
constexpr int32_t XM_HEADER_OFFSET = 60;
constexpr int32_t XM_FIXED_HEADER_END = XM_HEADER_OFFSET + 20;  // header size through BPM
constexpr int32_t XM_TRACKER_NAME_OFFSET = 38;
constexpr uint32_t PATTERN_HEADER_LENGTH = 9;
constexpr int32_t MISSING_PATTERN_ROWS = 64;
constexpr uint32_t SAMPLE_HEADER_SIZE = 40;
constexpr int32_t SAMPLE_HEADER_READ = 17;  // the fields before reserved byte and name
constexpr int32_t INSTRUMENT_NAME_AND_TYPE = 23;
// Sample header size field, sample map, two envelopes of 12 points, 14 bytes of
// counts, points, flags and vibrato, and the fade-out.
constexpr int32_t INSTRUMENT_BODY_SIZE = 4 + 96 + 48 + 48 + 14 + 2;
constexpr int32_t GUARD_FRAMES = 8;
constexpr uint32_t FIRST_SAMPLE_READ = 256u << 10;
constexpr int32_t MAX_SAMPLE_READ = 1 << 30;
constexpr uint8_t FILE_NOTE_KEY_OFF = 97;
constexpr uint8_t MAX_CELL_INSTRUMENT = 128;

uint16_t LittleU16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

uint32_t LittleU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Short reads leave the zeros the values start with.
uint8_t ReadU8(StreamHandle* stream) {
  uint8_t value = 0;
  ReadStreamHandle(&value, 1, stream);
  return value;
}

uint16_t ReadU16(StreamHandle* stream) {
  uint8_t bytes[2] = {};
  ReadStreamHandle(bytes, 2, stream);
  return LittleU16(bytes);
}

uint32_t ReadU32(StreamHandle* stream) {
  uint8_t bytes[4] = {};
  ReadStreamHandle(bytes, 4, stream);
  return LittleU32(bytes);
}

int32_t ClampToInt32(int64_t value) {
  if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (value < 0) return 0;
  return static_cast<int32_t>(value);
}

void SeekTo(StreamHandle* stream, int64_t position) {
  SeekStreamHandle(stream, ClampToInt32(position), SEEK_FROM_START);
}

void* ZeroedBlock(size_t bytes) { return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes); }

// Bytes of a sample's block for `data_bytes` bytes of file data: their frames
// as 16-bit values, and the guard frames behind them.
size_t SampleBlockBytes(uint32_t data_bytes, uint32_t bytes_per_frame) {
  return (static_cast<size_t>(data_bytes / bytes_per_frame) + GUARD_FRAMES) * sizeof(int16_t);
}

// Reads up to `wanted` bytes of sample data into the start of a zeroed sample
// block. What a stream holds is known only from what its reads return (a seek
// may go past the end and tell where it went), so the block grows with the
// data, doubling from FIRST_SAMPLE_READ, and the first short read ends them.
// Null with `*got` 0 when the stream holds none of them or memory is short;
// `*failed` tells the two apart.
uint8_t* ReadSampleBytes(StreamHandle* stream, uint32_t wanted, uint32_t bytes_per_frame, uint32_t* got,
                         bool* failed) {
  *got = 0;
  *failed = false;
  if (wanted == 0) return nullptr;
  uint32_t capacity = wanted < FIRST_SAMPLE_READ ? wanted : FIRST_SAMPLE_READ;
  uint8_t* block = static_cast<uint8_t*>(ZeroedBlock(SampleBlockBytes(capacity, bytes_per_frame)));
  if (block == nullptr) {
    *failed = true;
    return nullptr;
  }
  uint32_t filled = 0;
  for (;;) {
    const uint32_t room = capacity - filled;
    const int32_t ask = room > MAX_SAMPLE_READ ? MAX_SAMPLE_READ : static_cast<int32_t>(room);
    const int32_t read = ReadStreamHandle(block + filled, ask, stream);
    if (read > 0) filled += static_cast<uint32_t>(read < ask ? read : ask);
    if (read < ask || filled == wanted) break;
    if (filled < capacity) continue;
    const uint32_t grown = capacity > wanted - capacity ? wanted : capacity * 2;
    uint8_t* larger = static_cast<uint8_t*>(ZeroedBlock(SampleBlockBytes(grown, bytes_per_frame)));
    if (larger == nullptr) {
      GlobalFree(block);
      *failed = true;
      return nullptr;
    }
    memcpy(larger, block, filled);
    GlobalFree(block);
    block = larger;
    capacity = grown;
  }
  if (filled == 0) {
    GlobalFree(block);
    return nullptr;
  }
  *got = filled;
  return block;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

// A cell as the engine reads it: key-off is 255, the notes 98..254 that no
// tracker writes become "no note" so they cannot index past the sample map,
// and instruments past 128 become "none".
void NormaliseCell(PatternCell* cell) {
  if (cell->note == FILE_NOTE_KEY_OFF) {
    cell->note = NOTE_KEY_OFF;
  } else if (cell->note > FILE_NOTE_KEY_OFF && cell->note != NOTE_KEY_OFF) {
    cell->note = 0;
  }
  if (cell->instrument > MAX_CELL_INSTRUMENT) cell->instrument = 0;
}

// Decodes row-major cells from the packed bytes. Data that end early leave the
// remaining cells empty; bytes beyond the last cell are ignored.
void UnpackCells(const uint8_t* packed, int32_t packed_size, PatternCell* cells, int32_t cell_count) {
  int32_t at = 0;
  for (int32_t i = 0; i < cell_count && at < packed_size; ++i) {
    uint8_t fields[5] = {};
    const uint8_t first = packed[at++];
    if ((first & 0x80) != 0) {
      for (int bit = 0; bit < 5; ++bit) {
        if ((first & (1 << bit)) != 0 && at < packed_size) fields[bit] = packed[at++];
      }
    } else {
      fields[0] = first;
      for (int field = 1; field < 5 && at < packed_size; ++field) fields[field] = packed[at++];
    }
    PatternCell* cell = &cells[i];
    cell->note = fields[0];
    cell->instrument = fields[1];
    cell->volume_command = fields[2];
    cell->effect = fields[3];
    cell->effect_param = fields[4];
    NormaliseCell(cell);
  }
}

bool ReadPattern(StreamHandle* stream, Pattern* pattern, int32_t channel_count) {
  const int32_t start = TellStreamHandle(stream);
  const uint32_t header_length = ReadU32(stream);
  ReadU8(stream);  // packing type: always 0
  const uint16_t rows = ReadU16(stream);
  const uint16_t packed_size = ReadU16(stream);
  if (rows == 0 || rows > MAX_PATTERN_ROWS) return false;
  // Longer pattern headers are skipped; shorter ones cannot hold the fields.
  if (header_length > PATTERN_HEADER_LENGTH) SeekTo(stream, static_cast<int64_t>(start) + header_length);

  const int32_t cell_count = rows * channel_count;
  pattern->cells = static_cast<PatternCell*>(ZeroedBlock(sizeof(PatternCell) * cell_count));
  if (pattern->cells == nullptr) return false;
  pattern->row_count = rows;
  if (packed_size == 0) return true;

  uint8_t* packed = static_cast<uint8_t*>(ZeroedBlock(packed_size));
  if (packed == nullptr) return false;
  ReadStreamHandle(packed, packed_size, stream);
  UnpackCells(packed, packed_size, pattern->cells, cell_count);
  GlobalFree(packed);
  return true;
}

bool ReadPatterns(Module* module, StreamHandle* stream, int32_t file_pattern_count) {
  int32_t highest = 0;
  for (int32_t order = 0; order < module->song_length; ++order) {
    if (module->order_table[order] > highest) highest = module->order_table[order];
  }
  module->patterns_used = highest + 1;
  const int32_t slots = module->patterns_used > file_pattern_count ? module->patterns_used : file_pattern_count;
  module->patterns = static_cast<Pattern*>(ZeroedBlock(sizeof(Pattern) * slots));
  if (module->patterns == nullptr) return false;
  module->pattern_slots = slots;
  module->patterns_in_file = file_pattern_count;

  for (int32_t p = 0; p < file_pattern_count; ++p) {
    if (!ReadPattern(stream, &module->patterns[p], module->channel_count)) return false;
  }
  // Patterns the order table names but the file lacks: 64 empty rows.
  for (int32_t p = file_pattern_count; p < module->patterns_used; ++p) {
    Pattern* pattern = &module->patterns[p];
    pattern->cells = static_cast<PatternCell*>(
        ZeroedBlock(sizeof(PatternCell) * MISSING_PATTERN_ROWS * module->channel_count));
    if (pattern->cells == nullptr) return false;
    pattern->row_count = MISSING_PATTERN_ROWS;
  }
  return true;
}

void DecodeEnvelopePoints(const uint8_t* bytes, EnvelopePoint* points) {
  for (int i = 0; i < MAX_ENVELOPE_POINTS; ++i) {
    points[i].x = LittleU16(bytes + 4 * i);
    const uint16_t y = LittleU16(bytes + 4 * i + 2);
    points[i].y = y > MAX_ENVELOPE_VALUE ? MAX_ENVELOPE_VALUE : y;
  }
}

// Keeps an envelope inside its 12 points: the count is clamped, the points end
// before the first one whose tick goes backwards (the engine would pass the
// rest at once), and sustain and loop flags that name points past the count
// are cleared. Fewer than two points switch the envelope off.
void FitEnvelope(const EnvelopePoint* points, uint8_t* count, uint8_t sustain, uint8_t loop_start,
                 uint8_t loop_end, uint8_t* flags) {
  if (*count > MAX_ENVELOPE_POINTS) *count = MAX_ENVELOPE_POINTS;
  for (uint8_t i = 1; i < *count; ++i) {
    if (points[i].x < points[i - 1].x) {
      *count = i;
      break;
    }
  }
  if (*count < 2) {
    *flags = 0;
    return;
  }
  if (sustain >= *count) *flags = static_cast<uint8_t>(*flags & ~ENVELOPE_SUSTAIN);
  if (loop_start >= *count || loop_end >= *count) *flags = static_cast<uint8_t>(*flags & ~ENVELOPE_LOOP);
}

void DecodeInstrumentBody(const uint8_t* body, Instrument* instrument) {
  memcpy(instrument->sample_map, body + 4, SAMPLE_MAP_SIZE);
  DecodeEnvelopePoints(body + 100, instrument->volume_points);
  DecodeEnvelopePoints(body + 148, instrument->panning_points);
  const uint8_t* tail = body + 196;
  instrument->volume_point_count = tail[0];
  instrument->panning_point_count = tail[1];
  instrument->volume_sustain_point = tail[2];
  instrument->volume_loop_start_point = tail[3];
  instrument->volume_loop_end_point = tail[4];
  instrument->panning_sustain_point = tail[5];
  instrument->panning_loop_start_point = tail[6];
  instrument->panning_loop_end_point = tail[7];
  instrument->volume_envelope_flags = tail[8];
  instrument->panning_envelope_flags = tail[9];
  instrument->auto_vibrato_type = tail[10];
  instrument->auto_vibrato_sweep = tail[11];
  instrument->auto_vibrato_depth = tail[12];
  instrument->auto_vibrato_rate = tail[13];
  instrument->fadeout = static_cast<uint16_t>(LittleU16(tail + 14) * 2);

  FitEnvelope(instrument->volume_points, &instrument->volume_point_count, instrument->volume_sustain_point,
              instrument->volume_loop_start_point, instrument->volume_loop_end_point,
              &instrument->volume_envelope_flags);
  FitEnvelope(instrument->panning_points, &instrument->panning_point_count,
              instrument->panning_sustain_point, instrument->panning_loop_start_point,
              instrument->panning_loop_end_point, &instrument->panning_envelope_flags);
}

// What a sample header says in the file's units, kept until its data are read.
struct SampleHeader {
  uint32_t length_bytes;
  uint32_t loop_start_bytes;
  uint32_t loop_length_bytes;
};

SampleHeader ReadSampleHeader(StreamHandle* stream, Sample* sample, uint32_t header_size) {
  const int32_t start = TellStreamHandle(stream);
  uint8_t bytes[SAMPLE_HEADER_READ] = {};
  ReadStreamHandle(bytes, SAMPLE_HEADER_READ, stream);
  SeekTo(stream, static_cast<int64_t>(start) + header_size);  // reserved byte, name, any extra

  SampleHeader header = {LittleU32(bytes), LittleU32(bytes + 4), LittleU32(bytes + 8)};
  sample->volume = bytes[12];
  sample->finetune = static_cast<int8_t>(bytes[13]);
  const uint8_t type = bytes[14];
  sample->panning = bytes[15];
  sample->relative_note = static_cast<int8_t>(bytes[16]);
  sample->loop_kind = LOOP_NONE;
  if ((type & 1) != 0) sample->loop_kind = LOOP_FORWARD;
  if ((type & 2) != 0) sample->loop_kind = LOOP_PINGPONG;
  sample->bits = (type & 0x10) != 0 ? 16 : 8;
  return header;
}

// Sets length and loop in frames. A loop that starts past the end is dropped,
// one that runs past it is cut at the end, so the guard frame always lands
// inside the block; an empty loop plays as no loop.
void FitSampleLoop(Sample* sample, const SampleHeader& header, uint32_t length) {
  const uint32_t bytes_per_frame = sample->bits == 16 ? 2 : 1;
  sample->length = length;
  if (sample->loop_kind != LOOP_NONE) {
    const uint32_t start = header.loop_start_bytes / bytes_per_frame;
    uint32_t loop_length = header.loop_length_bytes / bytes_per_frame;
    if (start >= length) {
      loop_length = 0;
    } else if (loop_length > length - start) {
      loop_length = length - start;
    }
    sample->loop_start = static_cast<int32_t>(start);
    sample->loop_length = static_cast<int32_t>(loop_length);
    if (loop_length == 0) sample->loop_kind = LOOP_NONE;
  }
  if (sample->loop_kind == LOOP_NONE) {
    sample->loop_start = 0;
    sample->loop_length = static_cast<int32_t>(length);
  }
}

// Reads one sample's data into 16-bit frames followed by GUARD_FRAMES frames,
// undoes the delta coding and writes the loop guard. The data are bounded by
// what the stream's reads return, and all declared bytes the stream holds are
// consumed (a 16-bit sample of odd byte length keeps its last byte out of the
// frames). With a sample data callback the stream's bytes are read past and
// the callback fills the zeroed block in their place.
bool ReadSampleData(Module* module, StreamHandle* stream, Sample* sample, const SampleHeader& header,
                    int32_t instrument_index, int32_t sample_index) {
  const uint32_t bytes_per_frame = sample->bits == 16 ? 2 : 1;
  uint32_t bytes = 0;
  bool failed = false;
  uint8_t* raw = ReadSampleBytes(stream, header.length_bytes, bytes_per_frame, &bytes, &failed);
  if (failed) return false;
  const uint32_t length = bytes / bytes_per_frame;
  FitSampleLoop(sample, header, length);
  if (length == 0) {
    if (raw != nullptr) GlobalFree(raw);
    sample->bits = 16;
    return true;
  }
  if (module->sample_data_callback != nullptr) {
    memset(raw, 0, bytes);
    module->sample_data_callback(raw, static_cast<int32_t>(bytes), sample->bits, instrument_index,
                                 sample_index);
  }

  // Widen in place: 8-bit frames from the last one down, so no byte is
  // overwritten before it is read; 16-bit frames from their little-endian bytes.
  int16_t* frames = reinterpret_cast<int16_t*>(raw);
  if (sample->bits == 8) {
    for (uint32_t k = length; k-- > 0;) frames[k] = static_cast<int16_t>(static_cast<int8_t>(raw[k]) * 256);
  } else {
    for (uint32_t k = 0; k < length; ++k) frames[k] = static_cast<int16_t>(LittleU16(raw + 2 * k));
    frames[length] = 0;  // the odd byte of an odd-length sample
  }
  sample->bits = 16;

  if (module->sample_data_callback == nullptr) {
    uint16_t sum = 0;
    for (uint32_t k = 0; k < length; ++k) {
      sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(frames[k]));
      frames[k] = static_cast<int16_t>(sum);
    }
  }

  const int32_t loop_end = sample->loop_start + sample->loop_length;
  if (sample->loop_kind == LOOP_PINGPONG) {
    frames[loop_end] = frames[loop_end - 1];
  } else if (sample->loop_kind == LOOP_FORWARD) {
    frames[loop_end] = frames[sample->loop_start];
  }
  sample->data = frames;
  return true;
}

bool ReadInstrument(Module* module, StreamHandle* stream, int32_t index) {
  Instrument* instrument = &module->instruments[index];
  const int32_t start = TellStreamHandle(stream);
  const uint32_t header_size = ReadU32(stream);
  const int64_t samples_at = static_cast<int64_t>(start) + header_size;
  SeekStreamHandle(stream, INSTRUMENT_NAME_AND_TYPE, SEEK_FROM_CURRENT);
  const uint16_t sample_count = ReadU16(stream);
  if (sample_count > MAX_INSTRUMENT_SAMPLES) return false;
  instrument->sample_count = sample_count;
  for (int slot = 0; slot < MAX_INSTRUMENT_SAMPLES; ++slot) instrument->samples[slot] = &silent_sample;
  if (sample_count == 0) {
    SeekTo(stream, samples_at);
    return true;
  }
  for (int slot = 0; slot < sample_count; ++slot) instrument->samples[slot] = nullptr;

  uint8_t body[INSTRUMENT_BODY_SIZE] = {};
  ReadStreamHandle(body, INSTRUMENT_BODY_SIZE, stream);
  // Trackers that store longer sample headers say so here; shorter ones
  // cannot hold the fields and are read as the standard 40 bytes.
  const uint32_t declared_sample_header = LittleU32(body);
  const uint32_t sample_header_size =
      declared_sample_header > SAMPLE_HEADER_SIZE ? declared_sample_header : SAMPLE_HEADER_SIZE;
  DecodeInstrumentBody(body, instrument);
  SeekTo(stream, samples_at);

  SampleHeader headers[MAX_INSTRUMENT_SAMPLES] = {};
  for (int j = 0; j < sample_count; ++j) {
    Sample* sample = static_cast<Sample*>(ZeroedBlock(sizeof(Sample)));
    if (sample == nullptr) return false;
    instrument->samples[j] = sample;
    headers[j] = ReadSampleHeader(stream, sample, sample_header_size);
  }
  // The data of all samples follow the last sample header.
  for (int j = 0; j < sample_count; ++j) {
    if (!ReadSampleData(module, stream, instrument->samples[j], headers[j], index, j)) return false;
  }
  return true;
}

}  // namespace

bool ParseModule(Module* module, StreamHandle* stream) {
  if (module == nullptr || stream == nullptr) return false;
  SeekStreamHandle(stream, 0, SEEK_FROM_START);
  char magic[XM_MAGIC_LENGTH] = {};
  ReadStreamHandle(magic, XM_MAGIC_LENGTH, stream);
  if (memcmp(magic, XM_MAGIC, XM_MAGIC_LENGTH) != 0) return false;
  SeekStreamHandle(stream, XM_TRACKER_NAME_OFFSET, SEEK_FROM_START);
  ReadStreamHandle(module->tracker_name, sizeof module->tracker_name, stream);

  module->initial_global_volume = 64;

  SeekStreamHandle(stream, XM_HEADER_OFFSET, SEEK_FROM_START);
  const uint32_t header_size = ReadU32(stream);
  const uint16_t song_length = ReadU16(stream);
  const uint16_t restart_position = ReadU16(stream);
  const uint16_t channel_count = ReadU16(stream);
  const uint16_t pattern_count = ReadU16(stream);
  const uint16_t instrument_count = ReadU16(stream);
  module->module_flags = ReadU16(stream);
  const uint16_t speed = ReadU16(stream);
  const uint16_t bpm = ReadU16(stream);
  // A file that ends among these fields would read its counts as 0 and load
  // as a silent song.
  if (TellStreamHandle(stream) < XM_FIXED_HEADER_END) return false;
  ReadStreamHandle(module->order_table, ORDER_TABLE_SIZE, stream);

  if (channel_count == 0 || channel_count > MAX_CHANNELS) return false;
  if (song_length == 0 || song_length > MAX_SONG_LENGTH) return false;
  if (pattern_count > MAX_PATTERNS) return false;
  module->channel_count = static_cast<int16_t>(channel_count);
  module->song_length = static_cast<int16_t>(song_length);
  module->restart_position = static_cast<int16_t>(restart_position < song_length ? restart_position : 0);
  module->instrument_count =
      static_cast<int16_t>(instrument_count > MAX_INSTRUMENTS ? MAX_INSTRUMENTS : instrument_count);
  module->default_speed = static_cast<int16_t>(Clamp(speed, MIN_SPEED, MAX_SPEED));
  module->default_bpm = static_cast<int16_t>(Clamp(bpm, MIN_BPM, MAX_BPM));

  SeekTo(stream, static_cast<int64_t>(XM_HEADER_OFFSET) + header_size);
  if (!ReadPatterns(module, stream, pattern_count)) return false;

  module->instruments =
      static_cast<Instrument*>(ZeroedBlock(sizeof(Instrument) * static_cast<size_t>(module->instrument_count)));
  if (module->instruments == nullptr) return false;
  for (int32_t i = 0; i < module->instrument_count; ++i) {
    if (!ReadInstrument(module, stream, i)) return false;
  }
  ChooseEngine(module);
  return true;
}

Module* LoadModule(const char* name, SampleDataCallback sample_data_callback) {
  Module* module = static_cast<Module*>(ZeroedBlock(sizeof(Module)));
  if (module == nullptr) return nullptr;
  StreamHandle* stream = OpenStreamHandle(name);
  if (stream == nullptr) {
    GlobalFree(module);
    return nullptr;
  }
  module->sample_data_callback = sample_data_callback;
  const bool parsed = ParseModule(module, stream);
  CloseStreamHandle(stream);
  if (!parsed) {
    FreeModule(module);
    return nullptr;
  }
  return module;
}
