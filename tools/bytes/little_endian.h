// Little-endian integers appended to a byte vector, for the writers of file
// formats (XM, BMP, ICO, the resource table). Header only; any thread.
#pragma once

#include <stdint.h>

#include <vector>

// The low 16 bits of `value`, low byte first.
inline void PutU16(std::vector<uint8_t>* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutU32(std::vector<uint8_t>* out, uint32_t value) {
  PutU16(out, value & 0xffff);
  PutU16(out, value >> 16);
}
