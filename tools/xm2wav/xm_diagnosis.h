// Says in words why the loader refuses an XM file, by walking its bytes with
// the loader's own limits: xm2wav's error line. Tool code.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// The reason for the refusal ("not an XM file", "40 channels, at most 32",
// ...), or a general one when the file looks loadable.
std::string DiagnoseXm(const std::vector<uint8_t>& bytes);
