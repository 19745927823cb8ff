// Parser of the colour text-art pictures. Rows must all be as wide as the
// first and use only named letters. Build-time tools, one thread.
#include "tools/art/colour_art.h"

#include <stdio.h>

#include <vector>

#include "tools/art/source_lines.h"

namespace {

// Turns text art into an RgbPicture in two passes. The first collects palette entries and rows and
// checks the shape; the second looks up each letter and sets its pixel. The picture's size comes
// from the rows, so nothing can be drawn until all of them are read.
struct PaletteEntry {
  char letter;
  uint8_t rgb[3];
};

bool ParsePaletteLine(std::string_view line, PaletteEntry* entry) {
  const std::string copy(line);
  char letter = 0;
  int red = -1, green = -1, blue = -1;
  char tail = 0;
  // The tail catches anything after blue: "= W 255 255 255" converts four items and passes, a
  // further word makes five and fails. The copy supplies the terminating zero that sscanf needs.
  if (sscanf(copy.c_str(), "= %c %d %d %d %c", &letter, &red, &green, &blue, &tail) != 4) return false;
  // The dot is reserved for black and cannot be given a colour.
  if (letter == '.' || red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) return false;
  *entry = PaletteEntry{letter, {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)}};
  return true;
}

}  // namespace

bool ParseColourArt(std::string_view text, RgbPicture* picture, std::string* error) {
  std::vector<PaletteEntry> palette;
  std::vector<std::string_view> rows;
  // Comments, blank lines and palette lines shift the count, so a row's index does not give its
  // line; it is kept here for the second pass.
  std::vector<int> row_lines;
  int line_number = 0;
  while (!text.empty()) {
    std::string_view line = NextLine(&text);
    ++line_number;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '=') {
      PaletteEntry entry{};
      if (!rows.empty() || !ParsePaletteLine(line, &entry)) {
        *error = LineError(line_number, "palette line '= <letter> <red> <green> <blue>' before the rows");
        return false;
      }
      palette.push_back(entry);
      continue;
    }
    if (!rows.empty() && line.size() != rows[0].size()) {
      *error = LineError(line_number, "every row is as wide as the first");
      return false;
    }
    rows.push_back(line);
    row_lines.push_back(line_number);
  }
  if (rows.empty()) {
    *error = "no rows";
    return false;
  }
  *picture = MakeBlackPicture(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const char letter = rows[y][x];
      // The picture starts out black, so dots need no drawing.
      if (letter == '.') continue;
      const PaletteEntry* found = nullptr;
      for (const PaletteEntry& entry : palette) {
        // The search runs on to the end, so a letter defined twice takes its last colour.
        if (entry.letter == letter) found = &entry;
      }
      if (found == nullptr) {
        *error = LineError(row_lines[y], "letter not in the palette");
        return false;
      }
      SetPixel(picture, static_cast<int32_t>(x), static_cast<int32_t>(y), found->rgb[0], found->rgb[1], found->rgb[2]);
    }
  }
  return true;
}
