// UTF-8 decoding for the text-art sources (build-time tools, one thread).
#pragma once

#include <stdint.h>

#include <string_view>
#include <vector>

// Appends the code points of text; false on any malformed, overlong or
// surrogate sequence.
bool DecodeUtf8(std::string_view text, std::vector<uint32_t>* code_points);
