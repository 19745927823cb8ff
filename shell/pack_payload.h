// The pack payload: one container for a song, a boot text, an end text and a
// title, appended to the released Linux and Windows programs by snowfield-pack
// and written alone as web/snowfield.pack. Pure functions over bytes, no
// allocation; the main thread (the checksum's first call fills its tables).
#pragma once

#include <stddef.h>
#include <stdint.h>

// Layout, all integers little-endian:
//   header  "SNOWPACK" (8 bytes), version u32 (= PACK_VERSION), entry count u32,
//           body size u32 (bytes after the header), CRC-32 of the body u32
//   body    per entry: kind u32, size u32, then `size` bytes
// In a program the payload starts where the executable image ends, as its own
// ELF or PE headers give it; anything after that end is the payload and must be
// one whole, so a damaged or truncated one is told from an absent one. The one
// exception is a Windows program signed after it was packed: signing pads the
// file to 8 bytes and appends the certificate table, so a certificate table
// that ends the file after the image ends the payload (its padding left out).
constexpr uint32_t PACK_VERSION = 1;
constexpr size_t PACK_HEADER_SIZE = 24;
constexpr int PACK_ENTRIES_MAX = 4;
// The largest payload a program takes; a song is far smaller (the loader's own bounds).
constexpr size_t PACK_PAYLOAD_MAX = 64u * 1024u * 1024u;

// Entry kinds: 0..2 are the user file kinds (shell/user_files.h), 4 is the title.
enum PackEntryKind { PACK_SONG = 0, PACK_BOOT_TEXT = 1, PACK_END_TEXT = 2, PACK_TITLE = 4 };

struct PackEntry {
  uint32_t kind;
  const uint8_t* bytes;  // into the buffer given to ReadPackPayload
  uint32_t size;
};

struct PackContents {
  int entry_count;
  PackEntry entries[PACK_ENTRIES_MAX];
};

enum PackStatus {
  PACK_OK = 0,
  PACK_ABSENT = 1,  // nothing after the program's image
  PACK_NOT_A_PACK = 2,  // bytes there, but not the magic
  PACK_BAD_VERSION = 3,
  PACK_TRUNCATED = 4,  // fewer bytes than the header says
  PACK_TRAILING_BYTES = 5,  // more bytes than the header says
  PACK_BAD_CHECKSUM = 6,
  PACK_BAD_ENTRIES = 7,  // an entry runs past the body, a kind repeats or is unknown, too many
  PACK_BAD_IMAGE = 8,  // the program's own headers could not be read
};

// A short reason for each status, for the refusal message.
const char* PackStatusText(PackStatus status);

// Parses a whole payload (bytes[0] is the header's first byte, bytes[size-1] the
// last byte of the body). Entries point into `bytes`.
PackStatus ReadPackPayload(const uint8_t* bytes, size_t size, PackContents* contents);

// The size of the executable image at the start of `bytes` (an ELF or PE file),
// from its headers: the end of the furthest segment, section, header table,
// symbol table or certificate it describes, a certificate table that ends the
// file left out. 0 when neither format is there; more than `size` when the
// headers describe bytes the file lacks.
size_t ExecutableImageSize(const uint8_t* bytes, size_t size);

// A program file's parts: its image, the payload after it (0 bytes: none),
// and a signature (certificate table) after the payload.
struct ProgramParts {
  size_t image_size;
  size_t payload_size;
  size_t signature_size;  // with the signing's padding before it; 0 for an unsigned file
  size_t signature_entry;  // the file offset of the 8 header bytes that name the signature
};
// False when the bytes are neither format or end inside the image.
bool SplitProgramFile(const uint8_t* file, size_t size, ProgramParts* parts);

// Finds the payload in a whole program file: absent when the file ends with its image.
PackStatus FindProgramPayload(const uint8_t* file, size_t size, PackContents* contents);

// CRC-32 (IEEE 802.3, reflected, as zlib computes it).
uint32_t PackCrc32(const uint8_t* bytes, size_t size);

// The bytes a payload of these entries takes, and writing it into `out`
// (which has at least that many bytes). The pack tool and the tests write with it.
size_t PackPayloadSize(const PackEntry* entries, int count);
void WritePackPayload(const PackEntry* entries, int count, uint8_t* out);

// The longest title a pack takes (the window's and the question's caption):
// printable ASCII, 1 to 63 characters.
constexpr int TITLE_MAX_LENGTH = 63;
// Null when `text` (size bytes, no zero needed) is a title the intro takes,
// otherwise why not.
const char* TitleProblem(const uint8_t* text, size_t size);
