// Where snowfield-pack takes each released program from when no --from is
// given: the folder the tool is in (a release), or, for the tool in a build
// tree, the places the builds write them. Tool, one thread.
#pragma once

#include <filesystem>

// The folder that holds ITEM ("snowfield", "snowfield.exe" or "web") for a
// tool in TOOL_FOLDER: TOOL_FOLDER itself when it holds any released item;
// otherwise, when TOOL_FOLDER is BUILD/tools/pack of a build tree (BUILD has a
// CMakeCache.txt), BUILD/shell for snowfield, BUILD/../windows for
// snowfield.exe and BUILD/../web for web, the folders of the presets' builds.
std::filesystem::path DefaultReleaseFolder(const std::filesystem::path& tool_folder, const char* item);
