// The pack's outputs: each released program copied up to the end of its own
// image with the payload after it, and the web page's folder copied with the
// payload beside it as snowfield.pack. Tool, one thread.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// Writes OUT/NAME from RELEASE/NAME (a program file) and the payload; a
// payload the released file already carries is replaced. False after a
// message on stderr.
bool WritePackedProgram(const std::string& release_dir, const std::string& out_dir, const char* name,
                        const std::vector<uint8_t>& payload);

// Copies RELEASE/web to OUT/web (its snowfield.pack left out) and writes the
// payload as OUT/web/snowfield.pack. False after a message on stderr naming
// the first file that could not be read or written and why.
bool WritePackedPage(const std::string& release_dir, const std::string& out_dir,
                     const std::vector<uint8_t>& payload);
