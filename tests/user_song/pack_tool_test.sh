#!/usr/bin/env bash
# snowfield-pack as a user runs it: the packed Linux program is the released
# one with the pack after it, and the page's snowfield.pack is that same pack;
# the page folder is copied without following links out of it; packing a
# packed program again replaces its pack; and each input the intro would
# refuse is refused with the file and why, writing nothing; with no --from it
# finds the programs beside it, or in the build tree it was built in.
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

# Refusals: each names the file and why, and exits 1.
printf 'not a song' >"$work_dir/bad.xm"
printf 'caf\xc3\xa9\n' >"$work_dir/bad.txt"
cp "$program" "$work_dir/junk-release-snowfield"
mkdir -p "$work_dir/junk-release"
{ cat "$program"; printf 'trailing junk'; } >"$work_dir/junk-release/snowfield"
while IFS='|' read -r name expected args; do
  rm -rf "$work_dir/refused"
  # shellcheck disable=SC2086  # the arguments come as words
  if "$pack" $args --out "$work_dir/refused" >"$work_dir/refused.log" 2>&1; then
    fail "$name: accepted"
  elif ! grep -qF -e "$expected" "$work_dir/refused.log"; then
    fail "$name: said \"$(tr '\n' ' ' <"$work_dir/refused.log")\", not \"$expected\""
  elif [ -e "$work_dir/refused/snowfield" ]; then
    fail "$name: wrote a program all the same"
  else
    say "$name: refused: $(grep -F -e "$expected" "$work_dir/refused.log")"
  fi
done <<EOF2
not a song|$work_dir/bad.xm: the intro cannot play it: not an XM file|--song $work_dir/bad.xm --from $work_dir/release
a character the font lacks|$work_dir/bad.txt: line 1: the font has no character|--song $song --end-text $work_dir/bad.txt --from $work_dir/release
a title too long|--title: the title is longer than 63 characters|--song $song --title 0123456789012345678901234567890123456789012345678901234567890123 --from $work_dir/release
a missing text|$work_dir/missing.txt: cannot be read|--song $song --boot-text $work_dir/missing.txt --from $work_dir/release
junk after the released program|has bytes after its image that are not a whole pack|--song $song --from $work_dir/junk-release
no song|usage: snowfield-pack|--from $work_dir/release
EOF2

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
