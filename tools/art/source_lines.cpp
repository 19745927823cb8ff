// The line helpers of source_lines.h. Build-time tools, one thread.
#include "tools/art/source_lines.h"

#include <stdio.h>

// Cuts text into lines and words the parsers' errors; a blank line also comes back empty, so
// callers loop on the rest, not on the line.
std::string_view NextLine(std::string_view* rest) {
  const size_t end = rest->find('\n');
  std::string_view line = rest->substr(0, end);
  *rest = end == std::string_view::npos ? std::string_view() : rest->substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string LineError(int line, const char* what) {
  char text[160];
  // Messages beyond 159 characters are cut, not overrun.
  snprintf(text, sizeof text, "line %d: %s", line, what);
  return text;
}
