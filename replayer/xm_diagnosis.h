// Says in words why the loader refuses an XM file, by walking its bytes with
// the loader's own limits: xm2wav's error line and the intro's message for a
// refused song. Any thread; pure, reads only within the bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Writes the reason for the refusal ("not an XM file", "40 channels, at most
// 32", ...), or a general one when the file looks loadable, into `out`.
void DiagnoseXm(const uint8_t* bytes, size_t size, char* out, size_t out_size);
