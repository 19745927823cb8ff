// Serialises an XmSong as an XM 1.04 file: preamble, header, packed
// patterns, instruments with their sample headers and delta-coded sample data.
// Tool and test code (song compiler, fixtures); any thread, no shared state.
#include "tools/xm_writer/xm_writer.h"

#include <algorithm>

#include "tools/bytes/little_endian.h"

namespace {

void PutU8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

// A text field of exactly `width` bytes: cut, or padded with zeros.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  // Text that fills the width gets no terminating zero, so a 22-character sample name takes all 22
  // bytes.
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// Pads with zeros or cuts so that the piece begun at `start` is `size` bytes.
void FitTo(std::vector<uint8_t>& out, size_t start, size_t size) { out.resize(start + size, 0); }

// The effect number and its parameter are tested separately: effect 0 with parameter 0x37 is an
// arpeggio, and such a cell must keep its pattern from being dropped as blank.
bool IsEmpty(const XmCell& cell) {
  return cell.note == 0 && cell.instrument == 0 && cell.volume_command == 0 && cell.effect == 0 &&
         cell.effect_param == 0;
}

// The XM packing: a flag byte with bit 7 and one bit per present field, unless
// all five are present, in which case the plain five bytes are shorter.
void PutCell(std::vector<uint8_t>& out, const XmCell& cell, bool pack) {
  const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume_command, cell.effect,
                             cell.effect_param};
  // Bit i stands for fields[i]. Note 49 with instrument 1 and nothing else gives 0x80 | 1 | 2 =
  // 0x83, written as 83 31 01; an empty cell is the single byte 80.
  uint8_t flags = 0x80;
  for (int i = 0; i < 5; ++i) {
    if (fields[i] != 0) flags = static_cast<uint8_t>(flags | (1 << i));
  }
  // 0x9F is bit 7 plus all five field bits, which would cost six bytes. A reader tells the two
  // forms apart by bit 7 of the first byte, which is clear in file notes 0 to 97.
  if (!pack || flags == 0x9F) {
    for (uint8_t field : fields) PutU8(out, field);
    return;
  }
  PutU8(out, flags);
  for (int i = 0; i < 5; ++i) {
    if (fields[i] != 0) PutU8(out, fields[i]);
  }
}

void PutPattern(std::vector<uint8_t>& out, const XmPattern& pattern, int channels) {
  // Cells go to a buffer of their own because their byte count stands in the header ahead of them.
  std::vector<uint8_t> packed;
  // A negative row count is taken as 0 here; converted to size_t directly it would become a huge
  // cell count.
  const size_t cell_count = static_cast<size_t>(std::max(pattern.rows, 0)) * static_cast<size_t>(channels);
  bool any = false;
  for (size_t i = 0; i < cell_count; ++i) {
    // Cells missing from the description are written as empty, and those past rows × channels are
    // ignored.
    const XmCell cell = i < pattern.cells.size() ? pattern.cells[i] : XmCell{};
    any = any || !IsEmpty(cell);
    PutCell(packed, cell, pattern.pack);
  }
  // Trackers store a pattern without notes as no data at all.
  if (!any && pattern.pack) packed.clear();

  const size_t start = out.size();
  PutU32(&out, pattern.header_length);
  PutU8(out, 0);  // packing type
  PutU16(&out, static_cast<uint16_t>(pattern.rows));
  PutU16(&out, static_cast<uint16_t>(packed.size()));
  // A longer declared header is filled with zeros, so that the cells begin header_length bytes
  // after `start`.
  if (pattern.header_length > XM_PATTERN_HEADER_SIZE) FitTo(out, start, pattern.header_length);
  out.insert(out.end(), packed.begin(), packed.end());
}

void PutEnvelopePoints(std::vector<uint8_t>& out, const XmEnvelope& envelope) {
  // All 12 slots are written, unused ones as zeros, so an envelope always takes 48 bytes and the
  // fields after it keep their offsets.
  for (size_t i = 0; i < 12; ++i) {
    const bool present = i < envelope.points.size();
    PutU16(&out, present ? envelope.points[i].first : 0);
    PutU16(&out, present ? envelope.points[i].second : 0);
  }
}

// The sixteen_bit flag alone picks the vector that counts; PutSampleData chooses by the same flag,
// so the declared length matches the data written.
uint32_t SampleFrames(const XmSample& sample) {
  return static_cast<uint32_t>(sample.sixteen_bit ? sample.frames.size() : sample.frames8.size());
}

void PutSampleHeader(std::vector<uint8_t>& out, const XmSample& sample, uint32_t header_size) {
  const size_t start = out.size();
  // The file gives length and loop in bytes while XmSample holds frames: a 16-bit loop of 1000
  // frames is written as 2000.
  const uint32_t bytes_per_frame = sample.sixteen_bit ? 2 : 1;
  PutU32(&out, SampleFrames(sample) * bytes_per_frame);
  PutU32(&out, sample.loop_start * bytes_per_frame);
  PutU32(&out, sample.loop_length * bytes_per_frame);
  PutU8(out, sample.volume);
  PutU8(out, static_cast<uint8_t>(sample.finetune));
  // Bits 0 and 1 hold the loop type and bit 4 marks 16-bit data, so a 16-bit ping-pong sample
  // gives 0x12.
  PutU8(out, static_cast<uint8_t>((sample.loop_type & 3) | (sample.sixteen_bit ? 0x10 : 0)));
  PutU8(out, sample.panning);
  PutU8(out, static_cast<uint8_t>(sample.relative_note));
  PutU8(out, 0);  // reserved
  PutText(out, sample.name, 22);
  FitTo(out, start, header_size);
}

// Sample data are stored as differences between neighbouring frames.
void PutSampleData(std::vector<uint8_t>& out, const XmSample& sample) {
  if (sample.sixteen_bit) {
    // Starting from 0 for each sample stores the first frame as itself and lets each sample be
    // decoded alone.
    int16_t previous = 0;
    for (int16_t frame : sample.frames) {
      // The difference wraps modulo 65536, and a reader's wrapping addition undoes it: 32767
      // followed by -32768 stores 1.
      PutU16(&out, static_cast<uint16_t>(static_cast<uint16_t>(frame) - static_cast<uint16_t>(previous)));
      previous = frame;
    }
  } else {
    int8_t previous = 0;
    for (int8_t frame : sample.frames8) {
      PutU8(out, static_cast<uint8_t>(static_cast<uint8_t>(frame) - static_cast<uint8_t>(previous)));
      previous = frame;
    }
  }
}

void PutInstrument(std::vector<uint8_t>& out, const XmInstrument& instrument,
                   std::vector<size_t>* header_offsets, std::vector<size_t>* data_offsets) {
  const bool has_samples = !instrument.samples.empty();
  const uint32_t standard = has_samples ? XM_INSTRUMENT_HEADER_SIZE : XM_EMPTY_INSTRUMENT_HEADER_SIZE;
  // An explicit size replaces the standard one both in the size field and in the space the header
  // takes.
  const uint32_t header_size = instrument.header_size != 0 ? instrument.header_size : standard;

  const size_t start = out.size();
  PutU32(&out, header_size);
  PutText(out, instrument.name, 22);
  PutU8(out, 0);  // type
  PutU16(&out, static_cast<uint16_t>(instrument.samples.size()));
  if (has_samples) {
    PutU32(&out, instrument.sample_header_size);
    for (uint8_t slot : instrument.sample_map) PutU8(out, slot);
    PutEnvelopePoints(out, instrument.volume_envelope);
    PutEnvelopePoints(out, instrument.panning_envelope);
    PutU8(out, static_cast<uint8_t>(instrument.volume_envelope.points.size()));
    PutU8(out, static_cast<uint8_t>(instrument.panning_envelope.points.size()));
    PutU8(out, instrument.volume_envelope.sustain_point);
    PutU8(out, instrument.volume_envelope.loop_start_point);
    PutU8(out, instrument.volume_envelope.loop_end_point);
    PutU8(out, instrument.panning_envelope.sustain_point);
    PutU8(out, instrument.panning_envelope.loop_start_point);
    PutU8(out, instrument.panning_envelope.loop_end_point);
    PutU8(out, instrument.volume_envelope.flags);
    PutU8(out, instrument.panning_envelope.flags);
    PutU8(out, instrument.vibrato_type);
    PutU8(out, instrument.vibrato_sweep);
    PutU8(out, instrument.vibrato_depth);
    PutU8(out, instrument.vibrato_rate);
    PutU16(&out, instrument.fadeout);
    // 22 reserved bytes close the standard header.
  }
  // The fields above add up to 241 bytes with samples, padded to 263, or 29 without. A smaller
  // explicit header_size cuts off the last fields.
  FitTo(out, start, header_size);

  // XM puts all sample headers of an instrument before the first sample's data, hence two loops.
  // Both keep the sample order, so one index fits both offset lists.
  for (const XmSample& sample : instrument.samples) {
    header_offsets->push_back(out.size());
    PutSampleHeader(out, sample, instrument.sample_header_size);
  }
  for (const XmSample& sample : instrument.samples) {
    data_offsets->push_back(out.size());
    PutSampleData(out, sample);
  }
}

}  // namespace

std::vector<uint8_t> WriteXm(const XmSong& song) { return WriteXm(song, nullptr); }

std::vector<uint8_t> WriteXm(const XmSong& song, XmFileLayout* layout) {
  XmFileLayout local_layout;
  // Binding to a scratch layout when none was passed spares null checks below.
  XmFileLayout& where = layout != nullptr ? *layout : local_layout;
  where = XmFileLayout{};

  std::vector<uint8_t> out;
  // 17 + 20 + 1 + 20 + 2 bytes make the 60-byte preamble.
  PutText(out, "Extended Module: ", 17);
  PutText(out, song.name, 20);
  PutU8(out, 0x1A);
  PutText(out, song.tracker_name, 20);
  PutU16(&out, song.version);

  where.header_offset = out.size();
  const size_t header_start = out.size();
  // The size counts from this field on: 4 + 8 × 2 + 256 = 276.
  PutU32(&out, song.header_size);
  PutU16(&out, static_cast<uint16_t>(song.orders.size()));
  PutU16(&out, song.restart_position);
  PutU16(&out, song.channels);
  PutU16(&out, static_cast<uint16_t>(song.patterns.size()));
  PutU16(&out, static_cast<uint16_t>(song.instruments.size()));
  PutU16(&out, song.flags);
  PutU16(&out, song.tempo);
  PutU16(&out, song.bpm);
  // The order table has a fixed 256 entries; the song length written above tells how many are in
  // use.
  for (size_t i = 0; i < 256; ++i) PutU8(out, i < song.orders.size() ? song.orders[i] : 0);
  FitTo(out, header_start, song.header_size);

  for (const XmPattern& pattern : song.patterns) {
    where.pattern_offsets.push_back(out.size());
    PutPattern(out, pattern, song.channels);
  }
  for (const XmInstrument& instrument : song.instruments) {
    where.instrument_offsets.push_back(out.size());
    where.sample_header_offsets.emplace_back();
    where.sample_data_offsets.emplace_back();
    // The back() pointers stay valid for this call, since the outer vectors grow only in the next
    // iteration.
    PutInstrument(out, instrument, &where.sample_header_offsets.back(), &where.sample_data_offsets.back());
  }
  where.file_size = out.size();
  return out;
}

void PatchBytes(std::vector<uint8_t>& file, size_t offset, const std::vector<uint8_t>& bytes) {
  // Grows only when the patch ends past the end: two bytes at offset 12 of a 10-byte file make it
  // 14 bytes, with zeros at 10 and 11.
  if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<ptrdiff_t>(offset));
}

void PatchU16(std::vector<uint8_t>& file, size_t offset, uint16_t value) {
  // Low byte first, as in the rest of the file: 0x0104 is stored as 04 01.
  PatchBytes(file, offset, {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
}

void PatchU32(std::vector<uint8_t>& file, size_t offset, uint32_t value) {
  PatchBytes(file, offset,
             {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
}

void TruncateBytes(std::vector<uint8_t>& file, size_t size) {
  // Without the test, resize would lengthen a shorter file with zeros.
  if (file.size() > size) file.resize(size);
}
