#!/usr/bin/env bash
# snowfield-pack as a user runs it: the packed Linux program is the released
# one with the pack after it, and the page's snowfield.pack is that same pack;
# the page folder is copied without following links out of it; packing a
# packed program again replaces its pack; each input the intro would refuse
# is refused with the file and why, as is an --out inside the release folder,
# and a failed run leaves no folder behind. Packing into an earlier pack names
# it and replaces it whole (a folder in the way inside it changes nothing),
# and on a full disk (a 1 MB tmpfs; as root only) the run fails with the
# reason and leaves the earlier pack as it was. What a killed run left beside
# a pack is cleared by the next run, the earlier pack put back if need be.
# With no --from it finds the programs beside it, or in the build tree it was
# built in.
# Usage: pack_tool_test.sh SNOWFIELD_PACK SNOWFIELD MAKE_USER_SONG SOURCE_DIR WORK_DIR
set -u
pack=$1
program=$2
make_user_song=$3
source_dir=$4
work_dir=$5
failures=0
say() { echo "pack tool: $*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work_dir"
mkdir -p "$work_dir/release/web/sub" "$work_dir/outside"
cp "$program" "$work_dir/release/snowfield"
echo page >"$work_dir/release/web/index.html"
echo script >"$work_dir/release/web/sub/page.js"
echo old >"$work_dir/release/web/snowfield.pack"
echo secret >"$work_dir/outside/secret.txt"
ln -s "$work_dir/outside" "$work_dir/release/web/link"
ln -s "$work_dir/outside/secret.txt" "$work_dir/release/web/linked.txt"
song=$work_dir/song.xm
"$make_user_song" "$song" >/dev/null || { fail "make_user_song"; exit 1; }
boot=$source_dir/tests/user_song/boot.txt
end=$source_dir/tests/user_song/end.txt

"$pack" --song "$song" --boot-text "$boot" --end-text "$end" --title "Pack Test" --out "$work_dir/out" \
  --from "$work_dir/release" >"$work_dir/pack.log" 2>&1 || fail "packing failed: $(cat "$work_dir/pack.log")"
released_size=$(stat -c %s "$program")
packed_size=$(stat -c %s "$work_dir/out/snowfield")
pack_size=$(stat -c %s "$work_dir/out/web/snowfield.pack")
[ "$packed_size" -eq $((released_size + pack_size)) ] || fail "the packed program is not the released one and the pack"
cmp -s -n "$released_size" "$program" "$work_dir/out/snowfield" || fail "the packed program's image differs from the release"
tail -c "$pack_size" "$work_dir/out/snowfield" | cmp -s - "$work_dir/out/web/snowfield.pack" ||
  fail "the page's snowfield.pack differs from the program's pack"
head -c 8 "$work_dir/out/web/snowfield.pack" | grep -q SNOWPACK || fail "the pack does not start with SNOWPACK"
[ -x "$work_dir/out/snowfield" ] || fail "the packed program is not executable"
cmp -s "$work_dir/release/web/sub/page.js" "$work_dir/out/web/sub/page.js" || fail "the page's files were not copied"
{ [ ! -e "$work_dir/out/web/link" ] && [ ! -e "$work_dir/out/web/linked.txt" ]; } ||
  fail "a link in the page folder was followed"
grep -q "user-song\|song.xm: 5 orders, restart at 1" "$work_dir/pack.log" || fail "no song summary: $(cat "$work_dir/pack.log")"
grep -q "snowfield.exe: not in the release folder; not packed" "$work_dir/pack.log" || fail "the missing exe is not said"

# Packed again from the packed program: one pack, the new one.
mkdir -p "$work_dir/repack-release"
cp "$work_dir/out/snowfield" "$work_dir/repack-release/snowfield"
"$pack" --song "$song" --out "$work_dir/repack" --from "$work_dir/repack-release" >/dev/null 2>&1 || fail "repacking failed"
repacked=$(stat -c %s "$work_dir/repack/snowfield")
[ "$repacked" -lt "$packed_size" ] && [ "$repacked" -gt "$released_size" ] || fail "repacking kept the old pack ($repacked bytes)"

# Refusals: each names the file and why, exits 1 and makes no folder.
printf 'not a song' >"$work_dir/bad.xm"
printf 'caf\xc3\xa9\n' >"$work_dir/bad.txt"
mkdir -p "$work_dir/junk-release" "$work_dir/notes"
{ cat "$program"; printf 'trailing junk'; } >"$work_dir/junk-release/snowfield"
echo mine >"$work_dir/notes/notes.txt"
cp "$work_dir/release/snowfield" "$work_dir/notes/snowfield"
release=$work_dir/release
ln -sfn "$release" "$work_dir/release-link"
while IFS='|' read -r name expected out args; do
  rm -rf "$work_dir/refused"
  # shellcheck disable=SC2086  # the arguments come as words
  if "$pack" $args --out "$out" >"$work_dir/refused.log" 2>&1; then
    fail "$name: accepted"
  elif ! grep -qF -e "$expected" "$work_dir/refused.log"; then
    fail "$name: said \"$(tr '\n' ' ' <"$work_dir/refused.log")\", not \"$expected\""
  elif [ -e "$work_dir/refused" ] || [ -e "$release/web/inner" ] || [ -e "$release/snowfield.pack" ]; then
    fail "$name: left a folder or file behind: $(ls -d "$work_dir/refused" "$release/web/inner" 2>/dev/null)"
  else
    say "$name: refused: $(grep -F -e "$expected" "$work_dir/refused.log")"
  fi
done <<EOF2
not a song|$work_dir/bad.xm: the intro cannot play it: not an XM file|$work_dir/refused/out|--song $work_dir/bad.xm --from $release
a character the font lacks|$work_dir/bad.txt: line 1: the font has no character|$work_dir/refused/out|--song $song --end-text $work_dir/bad.txt --from $release
a title too long|--title: the title is longer than 63 characters|$work_dir/refused/out|--song $song --title 0123456789012345678901234567890123456789012345678901234567890123 --from $release
a missing text|$work_dir/missing.txt: cannot be read|$work_dir/refused/out|--song $song --boot-text $work_dir/missing.txt --from $release
junk after the released program|has bytes after its image that are not a whole pack|$work_dir/refused/deeper/out|--song $song --from $work_dir/junk-release
two songs|--song given twice, $song and $work_dir/bad.xm|$work_dir/refused/out|--song $song --song $work_dir/bad.xm --from $release
--out inside the release|lies inside the release folder|$release/web/inner|--song $song --from $release
--out inside it through a link|lies inside the release folder|$work_dir/release-link/web/inner|--song $song --from $release
--out the release folder|is the release folder|$release|--song $song --from $release
--out holding the release|holds the release folder|$work_dir|--song $song --from $release
--out holding a file of the user's|holds notes.txt, which no pack has|$work_dir/notes|--song $song --from $release
no song|usage: snowfield-pack|$work_dir/refused/out|--from $release
EOF2
[ -f "$work_dir/notes/notes.txt" ] && cmp -s "$work_dir/notes/snowfield" "$release/snowfield" ||
  fail "the refused --out holding a file of the user's was changed"
[ "$(find "$release" | wc -l)" -lt 20 ] || fail "the release folder grew: $(find "$release" | head -5)"

# Packing into an earlier pack: it is named (its song and title), and the new
# pack replaces it whole, even with a folder in the way of its index.html.
earlier=$work_dir/earlier
rm -rf "$earlier"
"$pack" --song "$song" --title "First Pack" --out "$earlier" --from "$release" >/dev/null 2>&1 || fail "the first pack failed"
rm -f "$earlier/web/index.html"
mkdir -p "$earlier/web/index.html/stale"
if ! "$pack" --song "$song" --title "Second Pack" --out "$earlier" --from "$release" >"$work_dir/replace.log" 2>&1; then
  fail "packing into an earlier pack failed: $(tr '\n' ' ' <"$work_dir/replace.log")"
fi
grep -qF "holds the pack of \"user song e2e\" titled \"First Pack\", which this one replaces" "$work_dir/replace.log" ||
  fail "the earlier pack is not named: $(tr '\n' ' ' <"$work_dir/replace.log")"
grep -q "Second Pack" "$earlier/web/snowfield.pack" && tail -c 200 "$earlier/snowfield" | grep -q "Second Pack" ||
  fail "the earlier pack was not replaced"
diff -r -x snowfield.pack -x link -x linked.txt "$release/web" "$earlier/web" >/dev/null 2>&1 ||
  fail "the replaced page is not the release's: $(diff -r -x snowfield.pack -x link -x linked.txt "$release/web" "$earlier/web" 2>&1 | head -3)"
[ "$(find "$work_dir" -maxdepth 1 -name '.*snowfield-pack*' | wc -l)" -eq 0 ] || fail "a working folder was left beside the pack"

# What a killed run leaves (its working folders, made here as it would have
# left them) is cleared by the next one. Killed between moving the earlier
# pack aside and moving the new one in: the earlier one is put back, named
# and replaced. Killed after the new one moved in: the earlier one, still
# aside, is removed.
mv "$earlier" "$work_dir/.earlier.snowfield-pack-old"
mkdir -p "$work_dir/.earlier.snowfield-pack-new/web"
echo half >"$work_dir/.earlier.snowfield-pack-new/web/index.html"
if ! "$pack" --song "$song" --title "Third Pack" --out "$earlier" --from "$release" >"$work_dir/killed.log" 2>&1; then
  fail "after a killed run the pack failed: $(tr '\n' ' ' <"$work_dir/killed.log")"
fi
grep -q "left it aside; it is put back" "$work_dir/killed.log" &&
  grep -qF "titled \"Second Pack\", which this one replaces" "$work_dir/killed.log" ||
  fail "the pack a killed run left aside was not put back and named: $(tr '\n' ' ' <"$work_dir/killed.log")"
grep -q "Third Pack" "$earlier/web/snowfield.pack" && [ "$(cat "$earlier/web/index.html")" != half ] ||
  fail "after a killed run the pack is not the new one"
cp -r "$earlier" "$work_dir/.earlier.snowfield-pack-old"
"$pack" --song "$song" --title "Fourth Pack" --out "$earlier" --from "$release" >"$work_dir/killed2.log" 2>&1 ||
  fail "after a run killed at its end the pack failed: $(tr '\n' ' ' <"$work_dir/killed2.log")"
grep -q "put back" "$work_dir/killed2.log" && fail "a pack was put back over a whole one"
grep -q "Fourth Pack" "$earlier/web/snowfield.pack" || fail "after a run killed at its end the pack is not the new one"
[ "$(find "$work_dir" -maxdepth 1 -name '.*snowfield-pack*' | wc -l)" -eq 0 ] ||
  fail "what a killed run left beside the pack is still there: $(find "$work_dir" -maxdepth 1 -name '.*snowfield-pack*')"

# A full disk: a tmpfs of 1 MB, a release of more than that. The run fails
# with the reason; nothing it made is left, and an earlier pack is untouched.
small=$work_dir/small
if [ "$(id -u)" -ne 0 ]; then
  say "SKIPPED the full disk: mounting a tmpfs needs root (CI runs the tests as root)"
elif ! mkdir -p "$small" || ! mount -t tmpfs -o size=1M tmpfs "$small" 2>"$work_dir/mount.log"; then
  fail "the full disk: a tmpfs cannot be mounted here as root: $(cat "$work_dir/mount.log")"
else
  trap 'umount "$small" 2>/dev/null' EXIT
  mkdir -p "$work_dir/little/web" "$work_dir/big/web"
  cp /bin/true "$work_dir/little/snowfield"  # any ELF file is a program to the pack tool
  cp /bin/true "$work_dir/big/snowfield"
  echo page >"$work_dir/little/web/index.html"
  head -c 2000000 /dev/urandom >"$work_dir/big/web/index.html"
  "$pack" --song "$song" --title "Small Pack" --out "$small/pack" --from "$work_dir/little" >/dev/null 2>&1 ||
    fail "the full disk: a small pack does not fit in 1 MB"
  before=$(cd "$small/pack" && find . -type f -exec md5sum {} + | sort)
  while IFS='|' read -r name out expected; do
    if "$pack" --song "$song" --title "Big Pack" --out "$out" --from "$work_dir/big" >"$work_dir/full.log" 2>&1; then
      fail "the full disk, $name: exit 0"
    elif ! grep -qF "No space left on device" "$work_dir/full.log" || ! grep -qF "$expected" "$work_dir/full.log"; then
      fail "the full disk, $name: said \"$(tr '\n' ' ' <"$work_dir/full.log")\""
    elif [ "$(ls -A "$small")" != pack ]; then
      fail "the full disk, $name: left $(ls -A "$small" | tr '\n' ' ')"
    elif [ "$(cd "$small/pack" && find . -type f -exec md5sum {} + | sort)" != "$before" ]; then
      fail "the full disk, $name: the earlier pack was changed"
    else
      say "the full disk, $name: $(grep -F "No space" "$work_dir/full.log")"
    fi
  done <<EOF2
a new folder|$small/new/deeper|nothing was packed
the earlier pack|$small/pack|the pack of "user song e2e" titled "Small Pack" is left as it was
EOF2
  umount "$small" || fail "the tmpfs cannot be unmounted"
  trap - EXIT
fi

# With no --from: a tool in a release folder packs what is beside it, and a
# tool in a build tree (BUILD/tools/pack, BUILD/CMakeCache.txt) packs the
# program of its own build and the page of the web build beside it.
mkdir -p "$work_dir/beside/web" "$work_dir/tree/build/x/tools/pack" "$work_dir/tree/build/x/shell" \
  "$work_dir/tree/build/web/web"
cp "$pack" "$program" "$work_dir/beside/"
echo page >"$work_dir/beside/web/index.html"
cp "$pack" "$work_dir/tree/build/x/tools/pack/"
: >"$work_dir/tree/build/x/CMakeCache.txt"
cp "$program" "$work_dir/tree/build/x/shell/snowfield"
echo page >"$work_dir/tree/build/web/web/index.html"
for tool in "$work_dir/beside/$(basename "$pack")" "$work_dir/tree/build/x/tools/pack/$(basename "$pack")"; do
  rm -rf "$work_dir/default-out"
  if ! "$tool" --song "$song" --out "$work_dir/default-out" >"$work_dir/default.log" 2>&1; then
    fail "$tool with no --from: $(tr '\n' ' ' <"$work_dir/default.log")"
  elif ! cmp -s -n "$released_size" "$program" "$work_dir/default-out/snowfield" ||
      [ ! -s "$work_dir/default-out/web/snowfield.pack" ]; then
    fail "$tool with no --from did not pack the program and the page beside it"
  fi
done

if [ "$failures" -eq 0 ]; then say "passed"; exit 0; fi
exit 1
