// Reader of the resource script's subset (see rc_script.h). Anything it does
// not know is an error rather than skipped, so the Linux table cannot drift
// from what windres builds. Build-time tool, one thread.
#include "tools/rc_table/rc_script.h"

#include "tools/art/source_lines.h"

namespace {

void SkipBlanks(std::string_view line, size_t* at) {
  while (*at < line.size() && (line[*at] == ' ' || line[*at] == '\t')) ++*at;
}

std::string_view Word(std::string_view line, size_t* at) {
  const size_t start = *at;
  while (*at < line.size() && line[*at] != ' ' && line[*at] != '\t' && line[*at] != '"') ++*at;
  return line.substr(start, *at - start);
}

bool ParseStatement(std::string_view line, int line_number, RcStatement* out, std::string* error) {
  size_t at = 0;
  SkipBlanks(line, &at);
  const std::string_view id_word = Word(line, &at);
  int32_t id = 0;
  for (const char c : id_word) {
    if (c < '0' || c > '9' || id > 65535) {
      id = -1;
      break;
    }
    id = id * 10 + (c - '0');
  }
  if (id_word.empty() || id < 1 || id > 65535) {
    *error = LineError(line_number, "a statement starts with an integer ID from 1 to 65535");
    return false;
  }
  SkipBlanks(line, &at);
  const std::string_view kind = Word(line, &at);
  if (kind == "ICON") {
    out->kind = RcKind::ICON;
  } else if (kind == "BITMAP") {
    out->kind = RcKind::BITMAP;
  } else if (kind == "RCDATA") {
    out->kind = RcKind::RCDATA;
  } else {
    *error = LineError(line_number, "the type is ICON, BITMAP or RCDATA");
    return false;
  }
  SkipBlanks(line, &at);
  const size_t close = at < line.size() && line[at] == '"' ? line.find('"', at + 1) : std::string_view::npos;
  if (close == std::string_view::npos || close == at + 1) {
    *error = LineError(line_number, "the file name is a quoted string");
    return false;
  }
  const std::string_view file = line.substr(at + 1, close - at - 1);
  if (file.find('\\') != std::string_view::npos) {
    *error = LineError(line_number, "write file names with '/' (windres reads '\\' as an escape)");
    return false;
  }
  at = close + 1;
  SkipBlanks(line, &at);
  if (at != line.size() && line.substr(at, 2) != "//") {
    *error = LineError(line_number, "unexpected text after the file name");
    return false;
  }
  out->id = id;
  out->file = std::string(file);
  out->line = line_number;
  return true;
}

}  // namespace

bool ParseRcScript(std::string_view text, std::vector<RcStatement>* statements, std::string* error) {
  statements->clear();
  int line_number = 0;
  while (!text.empty()) {
    std::string_view line = NextLine(&text);
    ++line_number;
    size_t at = 0;
    SkipBlanks(line, &at);
    if (at == line.size() || line.substr(at, 2) == "//") continue;
    RcStatement statement{};
    if (!ParseStatement(line, line_number, &statement, error)) return false;
    for (const RcStatement& other : *statements) {
      if (other.id == statement.id && other.kind == statement.kind) {
        *error = LineError(line_number, "this ID already names a resource of this type");
        return false;
      }
    }
    statements->push_back(statement);
  }
  return true;
}
