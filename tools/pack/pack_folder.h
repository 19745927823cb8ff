// The --out folder of a pack: checked against the release folder the pack is
// made from, its earlier pack read and named, the new pack written into a
// folder beside it and moved into its place only once whole. Tool, one
// thread; depends on the pack payload reader.
#pragma once

#include <filesystem>
#include <string>

#include "shell/pack_payload.h"

struct PackFolder {
  std::filesystem::path target;  // the --out folder, links resolved
  std::filesystem::path staging;  // the new folder beside it that the pack is written into
  std::filesystem::path first_made;  // the outermost missing parent made for it; empty: none
  bool exists;  // the target is there (empty, or holding `earlier`)
  bool replaces;  // it holds an earlier pack
  std::string earlier;  // that pack, as DescribePack names it
};

// Checks --out against the release folder. False after a message on stderr
// when it is the release folder, lies inside it or holds it, is not a folder,
// or holds anything but an earlier pack (snowfield, snowfield.exe, web/ with
// whole packs), so that replacing it removes nothing the user made.
bool PreparePackFolder(const std::string& out, const std::string& release, PackFolder* folder);

// Makes the staging folder beside the target, and the target's missing
// parents. False after a message, having made nothing.
bool StartPackFolder(PackFolder* folder);

// Moves the staging folder into the target's place, then removes the earlier
// pack. False after a message; the earlier pack is then where it was, unless
// only its removal failed (the message says where it is).
bool FinishPackFolder(const PackFolder& folder);

// Removes the staging folder and the parents StartPackFolder made.
void AbandonPackFolder(const PackFolder& folder);

// A pack as a user knows it: the name in its song's header and its title,
// `"Song name" titled "Title"`.
std::string DescribePack(const PackContents& contents);
