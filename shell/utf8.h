// Strict UTF-8 decoding of one code point, shared by the program's checks of
// a user's texts and the build-time text compiler. Any thread; pure.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Decodes the code point at the start of `bytes` (size > 0). Returns the bytes
// it takes, or 0 for a malformed, overlong, surrogate or cut sequence.
size_t DecodeUtf8Point(const uint8_t* bytes, size_t size, uint32_t* code_point);
