// The pack payload: a whole one read back entry by entry; every cut, every
// damaged byte and every malformed list of files refused with its reason; and
// where a program's image ends, for the real Linux program and an ELF and a
// PE laid out by hand (symbols and a certificate after the sections); and a
// PE signed after it was packed (its certificate table after the pack).
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "shell/pack_payload.h"
#include "tests/support/song_bytes/song_bytes.h"

namespace {

const uint8_t SONG[] = {'X', 'M', 1, 2, 3};
const uint8_t TITLE[] = {'M', 'y', ' ', 'i', 'n', 't', 'r', 'o'};

std::vector<uint8_t> Payload(std::vector<PackEntry> entries) {
  std::vector<uint8_t> out(PackPayloadSize(entries.data(), static_cast<int>(entries.size())));
  WritePackPayload(entries.data(), static_cast<int>(entries.size()), out.data());
  return out;
}

std::vector<uint8_t> TwoFiles() { return Payload({{PACK_SONG, SONG, sizeof SONG}, {PACK_TITLE, TITLE, sizeof TITLE}}); }

void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// The header's checksum made right again after the body was edited.
void Reseal(std::vector<uint8_t>* payload) {
  PutU32(payload, 20, PackCrc32(payload->data() + PACK_HEADER_SIZE, payload->size() - PACK_HEADER_SIZE));
}

TEST(PackPayload, ReadsBackWhatWasWritten) {
  const std::vector<uint8_t> payload = TwoFiles();
  PackContents contents;
  ASSERT_EQ(ReadPackPayload(payload.data(), payload.size(), &contents), PACK_OK);
  ASSERT_EQ(contents.entry_count, 2);
  EXPECT_EQ(contents.entries[0].kind, static_cast<uint32_t>(PACK_SONG));
  EXPECT_EQ(std::vector<uint8_t>(contents.entries[0].bytes, contents.entries[0].bytes + contents.entries[0].size),
            std::vector<uint8_t>(SONG, SONG + sizeof SONG));
  EXPECT_EQ(contents.entries[1].kind, static_cast<uint32_t>(PACK_TITLE));
  EXPECT_EQ(contents.entries[1].size, sizeof TITLE);
  // zlib's check value for "123456789".
  EXPECT_EQ(PackCrc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xcbf43926u);
}

TEST(PackPayload, EveryCutIsRefusedAsTruncated) {
  const std::vector<uint8_t> payload = TwoFiles();
  PackContents contents;
  EXPECT_EQ(ReadPackPayload(payload.data(), 0, &contents), PACK_ABSENT);
  for (size_t size = 1; size < payload.size(); ++size) {
    EXPECT_EQ(ReadPackPayload(payload.data(), size, &contents), PACK_TRUNCATED) << size << " bytes";
    EXPECT_EQ(contents.entry_count, 0);
  }
}

TEST(PackPayload, EveryDamagedByteIsRefused) {
  const std::vector<uint8_t> payload = TwoFiles();
  for (size_t at = 0; at < payload.size(); ++at) {
    std::vector<uint8_t> damaged = payload;
    damaged[at] ^= 0x10;
    PackContents contents;
    EXPECT_NE(ReadPackPayload(damaged.data(), damaged.size(), &contents), PACK_OK) << "byte " << at;
  }
}

TEST(PackPayload, RefusesEachMalformedHeaderAndList) {
  struct Case {
    const char* name;
    void (*edit)(std::vector<uint8_t>*);
    PackStatus status;
  };
  const Case cases[] = {
      {"other magic", [](std::vector<uint8_t>* p) { (*p)[0] = 'Z'; }, PACK_NOT_A_PACK},
      {"other version", [](std::vector<uint8_t>* p) { PutU32(p, 8, 2); }, PACK_BAD_VERSION},
      {"bytes after the end", [](std::vector<uint8_t>* p) { p->push_back(0); }, PACK_TRAILING_BYTES},
      {"body edited", [](std::vector<uint8_t>* p) { (*p)[PACK_HEADER_SIZE + 8] ^= 1; }, PACK_BAD_CHECKSUM},
      {"more entries than the body holds", [](std::vector<uint8_t>* p) { PutU32(p, 12, 3); }, PACK_BAD_ENTRIES},
      {"more entries than a pack has", [](std::vector<uint8_t>* p) { PutU32(p, 12, 9); }, PACK_BAD_ENTRIES},
      {"fewer entries than the body holds", [](std::vector<uint8_t>* p) { PutU32(p, 12, 1); }, PACK_BAD_ENTRIES},
      {"an entry past the body",
       [](std::vector<uint8_t>* p) {
         PutU32(p, PACK_HEADER_SIZE + 4, 0xfffffff0u);
         Reseal(p);
       },
       PACK_BAD_ENTRIES},
      {"an unknown kind",
       [](std::vector<uint8_t>* p) {
         PutU32(p, PACK_HEADER_SIZE, 3);
         Reseal(p);
       },
       PACK_BAD_ENTRIES},
      {"a kind twice",
       [](std::vector<uint8_t>* p) {
         PutU32(p, PACK_HEADER_SIZE + 8 + sizeof SONG, PACK_SONG);
         Reseal(p);
       },
       PACK_BAD_ENTRIES},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> payload = TwoFiles();
    c.edit(&payload);
    PackContents contents;
    EXPECT_EQ(ReadPackPayload(payload.data(), payload.size(), &contents), c.status) << c.name;
    EXPECT_STRNE(PackStatusText(c.status), "unknown pack status");
  }
}

// A 64-bit ELF of the layout a linker writes: headers, two segments, a
// section without file bytes (.bss) reaching furthest, the section headers last.
std::vector<uint8_t> HandMadeElf() {
  std::vector<uint8_t> elf(0x400, 0);
  memcpy(elf.data(), "\x7f" "ELF\x02\x01\x01", 7);
  auto put64 = [&](size_t at, uint64_t v) { PutU32(&elf, at, static_cast<uint32_t>(v)); PutU32(&elf, at + 4, static_cast<uint32_t>(v >> 32)); };
  auto put16 = [&](size_t at, uint32_t v) { elf[at] = static_cast<uint8_t>(v); elf[at + 1] = static_cast<uint8_t>(v >> 8); };
  put64(0x20, 0x40);  // program headers
  put64(0x28, 0x300);  // section headers
  put16(0x34, 64);
  put16(0x36, 56);
  put16(0x38, 2);
  put16(0x3a, 64);
  put16(0x3c, 3);
  put64(0x40 + 8, 0), put64(0x40 + 32, 0x180);  // segment 0: 0..0x180
  put64(0x78 + 8, 0x180), put64(0x78 + 32, 0x100);  // segment 1: ..0x280
  PutU32(&elf, 0x300 + 64 + 4, 1), put64(0x300 + 64 + 24, 0x200), put64(0x300 + 64 + 32, 0x80);
  PutU32(&elf, 0x300 + 128 + 4, 8), put64(0x300 + 128 + 24, 0x280), put64(0x300 + 128 + 32, 0x10000);  // .bss
  elf.resize(0x300 + 3 * 64);
  return elf;
}

// A 32-bit PE with two sections, a COFF symbol table and its strings after
// them, and a certificate at the very end.
std::vector<uint8_t> HandMadePe() {
  std::vector<uint8_t> pe(0x1000, 0);
  pe[0] = 'M', pe[1] = 'Z';
  PutU32(&pe, 0x3c, 0x80);
  memcpy(pe.data() + 0x80, "PE\0\0", 4);
  const size_t coff = 0x84;
  pe[coff + 2] = 2;  // sections
  PutU32(&pe, coff + 8, 0x600);  // symbol table
  PutU32(&pe, coff + 12, 10);  // symbols, 18 bytes each: strings at 0x6b4
  pe[coff + 16] = 224;  // optional header size
  const size_t opt = coff + 20;
  pe[opt] = 0x0b, pe[opt + 1] = 0x01;
  PutU32(&pe, opt + 60, 0x200);  // SizeOfHeaders
  PutU32(&pe, opt + 92, 16);  // directories
  PutU32(&pe, opt + 96 + 8 * 4, 0x700), PutU32(&pe, opt + 96 + 8 * 4 + 4, 0x180);  // certificate to 0x880
  const size_t sections = opt + 224;
  PutU32(&pe, sections + 16, 0x200), PutU32(&pe, sections + 20, 0x200);
  PutU32(&pe, sections + 40 + 16, 0x200), PutU32(&pe, sections + 40 + 20, 0x400);
  PutU32(&pe, 0x6b4, 0x20);  // the string table's size, its own 4 bytes included
  pe.resize(0x880);
  return pe;
}

TEST(ProgramImage, EndsWhereItsHeadersSay) {
  EXPECT_EQ(ExecutableImageSize(HandMadeElf().data(), HandMadeElf().size()), 0x3c0u);
  // Its certificate ends the file, so the image ends before it (at the strings).
  EXPECT_EQ(ExecutableImageSize(HandMadePe().data(), HandMadePe().size()), 0x6d4u);
  std::vector<uint8_t> pe_without_certificate = HandMadePe();
  PutU32(&pe_without_certificate, 0x84 + 20 + 96 + 32, 0);
  PutU32(&pe_without_certificate, 0x84 + 20 + 96 + 36, 0);
  EXPECT_EQ(ExecutableImageSize(pe_without_certificate.data(), pe_without_certificate.size()), 0x6d4u);
  const uint8_t text[] = "not a program";
  EXPECT_EQ(ExecutableImageSize(text, sizeof text), 0u);
  // The real program as the build links it ends with its image.
  std::vector<uint8_t> program;
  ASSERT_TRUE(ReadSongFile(SNOWFIELD_PROGRAM, &program));
  EXPECT_EQ(ExecutableImageSize(program.data(), program.size()), program.size());
}

TEST(ProgramImage, FindsTheAppendedPayloadAndTellsCutFromAbsent) {
  for (const std::vector<uint8_t>& image : {HandMadeElf(), HandMadePe()}) {
    PackContents contents;
    EXPECT_EQ(FindProgramPayload(image.data(), image.size(), &contents), PACK_ABSENT);
    std::vector<uint8_t> packed = image;
    const std::vector<uint8_t> payload = TwoFiles();
    packed.insert(packed.end(), payload.begin(), payload.end());
    ASSERT_EQ(FindProgramPayload(packed.data(), packed.size(), &contents), PACK_OK);
    EXPECT_EQ(contents.entry_count, 2);
    // Cut anywhere in the payload: still told apart from a program without one.
    for (size_t cut = 1; cut < payload.size(); cut += 7) {
      EXPECT_EQ(FindProgramPayload(packed.data(), packed.size() - cut, &contents), PACK_TRUNCATED) << cut;
    }
    // Cut into the program itself.
    EXPECT_EQ(FindProgramPayload(image.data(), image.size() - 1, &contents), PACK_BAD_IMAGE);
    std::vector<uint8_t> junk = image;
    junk.push_back('?');
    EXPECT_EQ(FindProgramPayload(junk.data(), junk.size(), &contents), PACK_NOT_A_PACK);
  }
}

// HandMadePe with no certificate, the payload appended, then signed as a
// signing tool signs (osslsigncode, signtool): zeros to a multiple of 8, then
// the certificate table (a WIN_CERTIFICATE) at the end, named by the
// certificate directory. `padding` replaces the tool's zeros when given.
std::vector<uint8_t> SignedAfterPacking(const std::vector<uint8_t>& payload, const std::vector<uint8_t>* padding) {
  std::vector<uint8_t> file = HandMadePe();
  file.resize(0x6d4);
  file.insert(file.end(), payload.begin(), payload.end());
  if (padding != nullptr) {
    file.insert(file.end(), padding->begin(), padding->end());
  } else {
    file.resize((file.size() + 7) / 8 * 8, 0);
  }
  const size_t certificate = file.size();
  file.resize(certificate + 0x100, 0xa5);
  PutU32(&file, certificate, 0x100);
  PutU32(&file, certificate + 4, 0x00020200);  // revision 2.0, PKCS#7 signed data
  PutU32(&file, 0x84 + 20 + 96 + 32, static_cast<uint32_t>(certificate));
  PutU32(&file, 0x84 + 20 + 96 + 36, 0x100);
  return file;
}

TEST(ProgramImage, FindsThePayloadOfAProgramSignedAfterItWasPacked) {
  const std::vector<uint8_t> payload = TwoFiles();
  PackContents contents;
  for (size_t extra = 0; extra < 8; ++extra) {  // payloads of each length mod 8: 0 to 7 zeros of padding
    const std::vector<uint8_t> title(sizeof TITLE + extra, 'a');
    const std::vector<uint8_t> one =
        Payload({{PACK_SONG, SONG, sizeof SONG}, {PACK_TITLE, title.data(), static_cast<uint32_t>(title.size())}});
    const std::vector<uint8_t> file = SignedAfterPacking(one, nullptr);
    ASSERT_EQ(FindProgramPayload(file.data(), file.size(), &contents), PACK_OK) << extra;
    EXPECT_EQ(contents.entries[1].size, title.size());
    ProgramParts parts;
    ASSERT_TRUE(SplitProgramFile(file.data(), file.size(), &parts));
    EXPECT_EQ(parts.image_size, 0x6d4u);
    EXPECT_EQ(parts.payload_size, one.size());
    EXPECT_EQ(parts.image_size + parts.payload_size + parts.signature_size, file.size());
    EXPECT_EQ(parts.signature_entry, 0x84u + 20 + 96 + 32);
  }
  // A signed program with no pack: the padding alone is no pack.
  const std::vector<uint8_t> signed_release = SignedAfterPacking({}, nullptr);
  EXPECT_EQ(FindProgramPayload(signed_release.data(), signed_release.size(), &contents), PACK_ABSENT);
  // More than the signing's padding, or padding that is not zeros, is still a fault of the pack.
  const std::vector<uint8_t> eight_zeros(8, 0);
  const std::vector<uint8_t> not_zeros(3, 1);
  std::vector<uint8_t> file = SignedAfterPacking(payload, &eight_zeros);
  EXPECT_EQ(FindProgramPayload(file.data(), file.size(), &contents), PACK_TRAILING_BYTES);
  file = SignedAfterPacking(payload, &not_zeros);
  EXPECT_EQ(FindProgramPayload(file.data(), file.size(), &contents), PACK_TRAILING_BYTES);
  const std::vector<uint8_t> cut(payload.begin(), payload.end() - 3);
  file = SignedAfterPacking(cut, nullptr);
  EXPECT_EQ(FindProgramPayload(file.data(), file.size(), &contents), PACK_TRUNCATED);
  // The file cut inside its signature: the certificate then runs past the end.
  file = SignedAfterPacking(payload, nullptr);
  file.pop_back();
  EXPECT_EQ(FindProgramPayload(file.data(), file.size(), &contents), PACK_BAD_IMAGE);
}

TEST(PackTitle, TakesPrintableAsciiUpToItsLimit) {
  const std::string longest(TITLE_MAX_LENGTH, 'a');
  const struct {
    std::string title;
    bool taken;
  } cases[] = {{"My intro", true}, {longest, true}, {longest + "a", false}, {"", false}, {"tab\there", false},
               {"caf\xc3\xa9", false}};
  for (const auto& c : cases) {
    const char* problem = TitleProblem(reinterpret_cast<const uint8_t*>(c.title.data()), c.title.size());
    EXPECT_EQ(problem == nullptr, c.taken) << c.title << ": " << (problem != nullptr ? problem : "");
  }
}

}  // namespace
