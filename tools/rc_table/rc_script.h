// The subset of the resource-script language that assets/snowfield.rc uses,
// read by the table generator: one statement a line, "<id> <TYPE> "<file>""
// with TYPE one of ICON, BITMAP, RCDATA; "//" comment lines; blank lines.
// Build-time tool, one thread.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

enum class RcKind { ICON, BITMAP, RCDATA };

struct RcStatement {
  int32_t id;  // 1..65535
  RcKind kind;
  std::string file;  // as written between the quotes
  int32_t line;
};

// Fills statements, or returns false with a message naming the line at
// fault: anything outside the subset, an ID out of range or used twice for
// the same kind.
bool ParseRcScript(std::string_view text, std::vector<RcStatement>* statements, std::string* error);
