// The pack payload's reader and writer, and where a program file's own image
// ends (see pack_payload.h). Main thread (the checksum fills its tables once);
// pure functions over bytes. Every offset read from a file is checked against
// the bytes there before use.
#include "shell/pack_payload.h"

#include <string.h>

namespace {

constexpr uint8_t PACK_MAGIC[8] = {'S', 'N', 'O', 'W', 'P', 'A', 'C', 'K'};

// Eight tables, so that eight bytes are folded in per step (slicing by 8):
// a pack of a few megabytes is checked in a millisecond or two before the
// start-up question, against about ten bytewise. Filled by the first
// checksum rather than stored: 8 KB less in the program file.
uint32_t crc32_tables[8][256];

void FillCrc32Tables() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) != 0 ? 0xedb88320u ^ (value >> 1) : value >> 1;
    crc32_tables[0][i] = value;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (int k = 1; k < 8; ++k) {
      const uint32_t previous = crc32_tables[k - 1][i];
      crc32_tables[k][i] = (previous >> 8) ^ crc32_tables[0][previous & 0xffu];
    }
  }
}

uint32_t U16At(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t U32At(const uint8_t* p) { return U16At(p) | (U16At(p + 2) << 16); }
uint64_t U64At(const uint8_t* p) { return U32At(p) | (static_cast<uint64_t>(U32At(p + 4)) << 32); }

void PutU32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The furthest end seen so far, kept in 64 bits: an offset and a size from a
// file can add up past what size_t holds on a 32-bit program.
struct ImageEnd {
  uint64_t end;
  bool readable;  // false once a table the image needs lies outside the bytes
  uint64_t certificate_offset;  // a signed PE's certificate table, placed by FindImageEnd
  uint64_t certificate_length;
  uint64_t certificate_entry;  // where the headers name it
};

void Extend(ImageEnd* image, uint64_t offset, uint64_t length) {
  if (offset + length > image->end) image->end = offset + length;
}

// A table of `count` entries of `entry_size` bytes at `offset`: true when it lies
// within the bytes, so its entries can be read.
bool TableInside(uint64_t offset, uint64_t entry_size, uint64_t count, size_t size) {
  return offset <= size && entry_size * count <= size - offset;
}

// ELF, 32- or 64-bit little-endian: the program and section header tables and
// every segment and section with bytes in the file.
bool ElfImageEnd(const uint8_t* bytes, size_t size, ImageEnd* image) {
  if (size < 52 || memcmp(bytes, "\x7f" "ELF", 4) != 0 || bytes[5] != 1) return false;
  const bool wide = bytes[4] == 2;
  if (!wide && bytes[4] != 1) return false;
  if (wide && size < 64) return false;
  const uint64_t ph_offset = wide ? U64At(bytes + 0x20) : U32At(bytes + 0x1c);
  const uint64_t sh_offset = wide ? U64At(bytes + 0x28) : U32At(bytes + 0x20);
  const uint32_t header_size = U16At(bytes + (wide ? 0x34 : 0x28));
  const uint32_t ph_entry = U16At(bytes + (wide ? 0x36 : 0x2a));
  const uint32_t ph_count = U16At(bytes + (wide ? 0x38 : 0x2c));
  const uint32_t sh_entry = U16At(bytes + (wide ? 0x3a : 0x2e));
  const uint32_t sh_count = U16At(bytes + (wide ? 0x3c : 0x30));
  Extend(image, 0, header_size);
  if (ph_count > 0) {
    Extend(image, ph_offset, static_cast<uint64_t>(ph_entry) * ph_count);
    if (ph_entry < (wide ? 56u : 32u) || !TableInside(ph_offset, ph_entry, ph_count, size)) {
      image->readable = false;
      return true;
    }
    for (uint32_t i = 0; i < ph_count; ++i) {
      const uint8_t* ph = bytes + ph_offset + static_cast<uint64_t>(i) * ph_entry;
      if (wide) {
        Extend(image, U64At(ph + 8), U64At(ph + 32));
      } else {
        Extend(image, U32At(ph + 4), U32At(ph + 16));
      }
    }
  }
  if (sh_count > 0) {
    Extend(image, sh_offset, static_cast<uint64_t>(sh_entry) * sh_count);
    if (sh_entry < (wide ? 64u : 40u) || !TableInside(sh_offset, sh_entry, sh_count, size)) {
      image->readable = false;
      return true;
    }
    constexpr uint32_t SECTION_NO_BITS = 8;
    for (uint32_t i = 0; i < sh_count; ++i) {
      const uint8_t* sh = bytes + sh_offset + static_cast<uint64_t>(i) * sh_entry;
      if (U32At(sh + 4) == SECTION_NO_BITS) continue;
      if (wide) {
        Extend(image, U64At(sh + 24), U64At(sh + 32));
      } else {
        Extend(image, U32At(sh + 16), U32At(sh + 20));
      }
    }
  }
  return true;
}

// PE (32- or 64-bit): the headers, every section's raw data, the COFF symbol
// table with its string table (a build with symbols has them after the
// sections) and the certificate table of a signed program.
bool PeImageEnd(const uint8_t* bytes, size_t size, ImageEnd* image) {
  if (size < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return false;
  const uint64_t pe = U32At(bytes + 0x3c);
  if (!TableInside(pe, 24, 1, size) || memcmp(bytes + pe, "PE\0\0", 4) != 0) return false;
  const uint8_t* coff = bytes + pe + 4;
  const uint32_t section_count = U16At(coff + 2);
  const uint64_t symbol_table = U32At(coff + 8);
  const uint64_t symbol_count = U32At(coff + 12);
  const uint32_t optional_size = U16At(coff + 16);
  const uint64_t optional = pe + 24;
  // The fields read below lie in the first 96 bytes (PE32) or 112 (PE32+).
  const bool wide = TableInside(optional, 2, 1, size) && U16At(bytes + optional) == 0x20b;
  if (!TableInside(optional, optional_size, 1, size) || optional_size < (wide ? 112u : 96u)) {
    image->readable = false;
    Extend(image, optional, optional_size);
    return true;
  }
  const uint8_t* opt = bytes + optional;
  Extend(image, 0, U32At(opt + 60));  // SizeOfHeaders
  const uint32_t directory_start = wide ? 112 : 96;
  const uint32_t directory_count = U32At(opt + (wide ? 108 : 92));
  constexpr uint32_t CERTIFICATE_DIRECTORY = 4;
  if (directory_count > CERTIFICATE_DIRECTORY &&
      directory_start + 8 * (CERTIFICATE_DIRECTORY + 1) <= optional_size) {
    const uint8_t* entry = opt + directory_start + 8 * CERTIFICATE_DIRECTORY;
    image->certificate_offset = U32At(entry);  // a file offset, not an address
    image->certificate_length = U32At(entry + 4);
    image->certificate_entry = static_cast<uint64_t>(entry - bytes);
  }
  const uint64_t sections = optional + optional_size;
  Extend(image, sections, 40ull * section_count);
  if (!TableInside(sections, 40, section_count, size)) {
    image->readable = false;
    return true;
  }
  for (uint32_t i = 0; i < section_count; ++i) {
    const uint8_t* section = bytes + sections + 40ull * i;
    const uint32_t raw_size = U32At(section + 16);
    if (raw_size > 0) Extend(image, U32At(section + 20), raw_size);
  }
  if (symbol_table != 0) {
    const uint64_t strings = symbol_table + 18 * symbol_count;
    Extend(image, strings, 4);
    if (!TableInside(strings, 4, 1, size)) {
      image->readable = false;
      return true;
    }
    Extend(image, strings, U32At(bytes + strings));
  }
  return true;
}

// The end of a program's own bytes, with its certificate table placed: a
// signature that ends the file after the image (signing appends it, padding
// the file to 8 bytes first) leaves what lies between as the payload, so a
// program signed after it was packed keeps its pack; one elsewhere (a signed
// program packed afterwards) counts as part of the image. False when the
// bytes are neither format.
bool FindImageEnd(const uint8_t* bytes, size_t size, ImageEnd* image) {
  *image = {0, true, 0, 0, 0};
  if (!ElfImageEnd(bytes, size, image) && !PeImageEnd(bytes, size, image)) return false;
  if (image->certificate_length == 0) return true;
  const uint64_t certificate_end = image->certificate_offset + image->certificate_length;
  if (certificate_end != size || image->certificate_offset < image->end || !image->readable) {
    Extend(image, image->certificate_offset, image->certificate_length);
    image->certificate_length = 0;
  }
  return true;
}

// The payload's length in the `length` bytes before a signature: those bytes
// less the signing's padding (zeros, fewer than 8, after the size the pack's
// header gives; all zeros when there is no pack).
size_t LengthBeforeSignature(const uint8_t* bytes, size_t length) {
  size_t zeros = 0;
  while (zeros < length && bytes[length - 1 - zeros] == 0) ++zeros;
  if (zeros == length) return 0;
  if (length < PACK_HEADER_SIZE || memcmp(bytes, PACK_MAGIC, sizeof PACK_MAGIC) != 0) return length;
  const uint64_t declared = PACK_HEADER_SIZE + static_cast<uint64_t>(U32At(bytes + 16));
  return declared < length && length - declared < 8 && length - declared <= zeros ? static_cast<size_t>(declared)
                                                                                 : length;
}

}  // namespace

const char* PackStatusText(PackStatus status) {
  switch (status) {
    case PACK_OK: return "a whole pack";
    case PACK_ABSENT: return "no pack";
    case PACK_NOT_A_PACK: return "not a snowfield pack (its first bytes are not SNOWPACK)";
    case PACK_BAD_VERSION: return "a pack of another version";
    case PACK_TRUNCATED: return "the pack is cut short (fewer bytes than its header says)";
    case PACK_TRAILING_BYTES: return "the pack has bytes after its end";
    case PACK_BAD_CHECKSUM: return "the pack is damaged (its checksum does not match)";
    case PACK_BAD_ENTRIES: return "the pack's list of files is damaged";
    case PACK_BAD_IMAGE: return "the program file is cut short";
  }
  return "unknown pack status";
}

uint32_t PackCrc32(const uint8_t* bytes, size_t size) {
  if (crc32_tables[0][1] == 0) FillCrc32Tables();  // entry 1 is never 0 once filled
  const auto& t = crc32_tables;
  uint32_t crc = 0xffffffffu;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t low = crc ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) |
                                (static_cast<uint32_t>(bytes[i + 3]) << 24));
    crc = t[7][low & 0xffu] ^ t[6][(low >> 8) & 0xffu] ^ t[5][(low >> 16) & 0xffu] ^ t[4][low >> 24] ^
          t[3][bytes[i + 4]] ^ t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]];
  }
  for (; i < size; ++i) crc = t[0][(crc ^ bytes[i]) & 0xffu] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

PackStatus ReadPackPayload(const uint8_t* bytes, size_t size, PackContents* contents) {
  memset(contents, 0, sizeof *contents);
  if (size == 0) return PACK_ABSENT;
  if (size < sizeof PACK_MAGIC || memcmp(bytes, PACK_MAGIC, sizeof PACK_MAGIC) != 0) {
    // A short tail that starts like the magic is a pack cut inside its header.
    const size_t compared = size < sizeof PACK_MAGIC ? size : sizeof PACK_MAGIC;
    return memcmp(bytes, PACK_MAGIC, compared) == 0 ? PACK_TRUNCATED : PACK_NOT_A_PACK;
  }
  if (size < PACK_HEADER_SIZE) return PACK_TRUNCATED;
  if (U32At(bytes + 8) != PACK_VERSION) return PACK_BAD_VERSION;
  const uint32_t entry_count = U32At(bytes + 12);
  const uint32_t body_size = U32At(bytes + 16);
  const uint32_t checksum = U32At(bytes + 20);
  const size_t available = size - PACK_HEADER_SIZE;
  if (body_size > available) return PACK_TRUNCATED;
  if (body_size < available) return PACK_TRAILING_BYTES;
  const uint8_t* body = bytes + PACK_HEADER_SIZE;
  if (PackCrc32(body, body_size) != checksum) return PACK_BAD_CHECKSUM;
  if (entry_count > static_cast<uint32_t>(PACK_ENTRIES_MAX)) return PACK_BAD_ENTRIES;
  size_t at = 0;
  uint32_t kinds_seen = 0;
  for (uint32_t i = 0; i < entry_count; ++i) {
    if (body_size - at < 8) return PACK_BAD_ENTRIES;
    const uint32_t kind = U32At(body + at);
    const uint32_t entry_size = U32At(body + at + 4);
    at += 8;
    if (entry_size > body_size - at) return PACK_BAD_ENTRIES;
    const bool known = kind == PACK_SONG || kind == PACK_BOOT_TEXT || kind == PACK_END_TEXT || kind == PACK_TITLE;
    if (!known || (kinds_seen & (1u << kind)) != 0) return PACK_BAD_ENTRIES;
    kinds_seen |= 1u << kind;
    contents->entries[i] = {kind, body + at, entry_size};
    at += entry_size;
  }
  if (at != body_size) return PACK_BAD_ENTRIES;
  contents->entry_count = static_cast<int>(entry_count);
  return PACK_OK;
}

size_t ExecutableImageSize(const uint8_t* bytes, size_t size) {
  ImageEnd image;
  if (!FindImageEnd(bytes, size, &image)) return 0;
  if (!image.readable && image.end <= size) image.end = static_cast<uint64_t>(size) + 1;
  return image.end > static_cast<uint64_t>(SIZE_MAX) ? SIZE_MAX : static_cast<size_t>(image.end);
}

bool SplitProgramFile(const uint8_t* file, size_t size, ProgramParts* parts) {
  *parts = {0, 0, 0, 0};
  ImageEnd image;
  if (!FindImageEnd(file, size, &image) || !image.readable || image.end > size) return false;
  parts->image_size = static_cast<size_t>(image.end);
  if (image.certificate_length == 0) {
    parts->payload_size = size - parts->image_size;
  } else {
    const size_t before = static_cast<size_t>(image.certificate_offset - image.end);
    parts->payload_size = LengthBeforeSignature(file + image.end, before);
    parts->signature_size = static_cast<size_t>(size - image.end - parts->payload_size);
    parts->signature_entry = static_cast<size_t>(image.certificate_entry);
  }
  return true;
}

PackStatus FindProgramPayload(const uint8_t* file, size_t size, PackContents* contents) {
  memset(contents, 0, sizeof *contents);
  ProgramParts parts;
  if (!SplitProgramFile(file, size, &parts)) return PACK_BAD_IMAGE;
  return ReadPackPayload(file + parts.image_size, parts.payload_size, contents);
}

size_t PackPayloadSize(const PackEntry* entries, int count) {
  size_t size = PACK_HEADER_SIZE;
  for (int i = 0; i < count; ++i) size += 8 + entries[i].size;
  return size;
}

void WritePackPayload(const PackEntry* entries, int count, uint8_t* out) {
  memcpy(out, PACK_MAGIC, sizeof PACK_MAGIC);
  uint8_t* body = out + PACK_HEADER_SIZE;
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    PutU32(body + at, entries[i].kind);
    PutU32(body + at + 4, entries[i].size);
    if (entries[i].size > 0) memcpy(body + at + 8, entries[i].bytes, entries[i].size);
    at += 8 + entries[i].size;
  }
  PutU32(out + 8, PACK_VERSION);
  PutU32(out + 12, static_cast<uint32_t>(count));
  PutU32(out + 16, static_cast<uint32_t>(at));
  PutU32(out + 20, PackCrc32(body, at));
}

const char* TitleProblem(const uint8_t* text, size_t size) {
  if (size == 0) return "the title is empty";
  if (size > static_cast<size_t>(TITLE_MAX_LENGTH)) return "the title is longer than 63 characters";
  for (size_t i = 0; i < size; ++i) {
    if (text[i] < 32 || text[i] > 126) return "the title has a character that is not printable ASCII";
  }
  return nullptr;
}
