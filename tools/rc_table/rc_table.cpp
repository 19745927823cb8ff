// Build-time tool: reads the resource script and writes the C++ source of
// the embedded resource table. File names are looked up in the --include-dir
// folders in order, then beside the script, as windres does. --omit=ID
// leaves out the resources of that ID (a file the build does not make yet).
// Depends on tools/rc_table and tools/art.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/art/art_files.h"
#include "tools/rc_table/rc_script.h"
#include "tools/rc_table/resource_compiler.h"

namespace {

bool ReadFromFolders(const std::string& name, const std::vector<std::string>& folders, std::vector<uint8_t>* bytes) {
  for (const std::string& folder : folders) {
    if (ReadWholeFile(folder + "/" + name, bytes)) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional, folders;
  std::vector<int32_t> omitted;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--include-dir") == 0 && i + 1 < argc) {
      folders.push_back(argv[++i]);
    } else if (strncmp(argv[i], "--omit=", 7) == 0) {
      omitted.push_back(static_cast<int32_t>(atoi(argv[i] + 7)));
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (positional.size() != 2) {
    fprintf(stderr, "usage: rc_table SCRIPT.rc OUT.cpp [--include-dir DIR]... [--omit=ID]...\n");
    return 2;
  }
  const std::string& script_path = positional[0];
  const size_t slash = script_path.rfind('/');
  folders.push_back(slash == std::string::npos ? "." : script_path.substr(0, slash));

  std::string script, error;
  std::vector<RcStatement> statements;
  if (!ReadTextFile(script_path, &script) || !ParseRcScript(script, &statements, &error)) {
    fprintf(stderr, "%s: %s\n", script_path.c_str(), error.empty() ? "cannot read" : error.c_str());
    return 1;
  }

  std::vector<TableEntry> table;
  int32_t next_icon_image_id = 1;
  for (const RcStatement& statement : statements) {
    bool omit = false;
    for (const int32_t id : omitted) omit = omit || id == statement.id;
    if (omit) continue;
    std::vector<uint8_t> file;
    if (!ReadFromFolders(statement.file, folders, &file)) {
      fprintf(stderr, "%s:%d: cannot read \"%s\"\n", script_path.c_str(), statement.line, statement.file.c_str());
      return 1;
    }
    bool added = true;
    switch (statement.kind) {
      case RcKind::BITMAP:
        added = AddBitmapFile(statement.id, file, &table, &error);
        break;
      case RcKind::ICON:
        added = AddIconFile(statement.id, file, &next_icon_image_id, &table, &error);
        break;
      case RcKind::RCDATA:
        AddRcDataFile(statement.id, file, &table);
        break;
    }
    if (!added) {
      fprintf(stderr, "%s:%d: \"%s\": %s\n", script_path.c_str(), statement.line, statement.file.c_str(), error.c_str());
      return 1;
    }
  }
  if (!WriteTextFile(positional[1], EmitTableSource(table))) {
    fprintf(stderr, "%s: cannot write\n", positional[1].c_str());
    return 1;
  }
  return 0;
}
