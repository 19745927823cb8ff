// The pack's inputs, checked as the intro will use them: the song through the
// loader and its guards (with the report of what has no action), the texts
// against the font and the layout, the title. Tool, one thread.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct PackInputs {
  std::vector<uint8_t> song;
  std::vector<uint8_t> boot_text;  // empty: the built-in one
  std::vector<uint8_t> end_text;
  std::string title;  // empty: the built-in one
  bool has_boot_text;
  bool has_end_text;
};

// Reads and checks each file; false after printing "PATH: why" on stderr for
// the first that the intro would refuse.
bool ReadPackInputs(const char* song_path, const char* boot_path, const char* end_path, const char* title,
                    PackInputs* inputs);

// The payload of the pack (shell/pack_payload.h) for these inputs.
std::vector<uint8_t> BuildPayload(const PackInputs& inputs);
