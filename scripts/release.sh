#!/usr/bin/env bash
# Makes the release: installs what is missing, builds the Linux programs (the
# intro preset), the Windows ones (windows) and the page (web), and writes
# dist/snowfield-VERSION/ and dist/snowfield-VERSION.zip of it, with the
# musicians' guide as an HTML page, its pictures and a SHA256SUMS list.
# VERSION is the git tag of the commit, else its short hash (with -dirty
# when the tree has changes); where the tree is no git checkout, the
# environment's SNOWFIELD_VERSION.
# Usage: scripts/release.sh      Prints the folder, the zip and their sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
scripts/install-deps.sh release

version=${SNOWFIELD_VERSION:-}
if [ -z "$version" ] && git rev-parse --git-dir >/dev/null 2>&1; then
  version=$(git describe --tags --exact-match 2>/dev/null || git rev-parse --short HEAD)
  git diff --quiet HEAD 2>/dev/null || version=$version-dirty
fi
[ -n "$version" ] || { echo "release: no git checkout here; say the version in SNOWFIELD_VERSION" >&2; exit 2; }
case $version in *[!A-Za-z0-9._+-]*) echo "release: version \"$version\" has characters a file name should not" >&2; exit 2 ;; esac

jobs=$(nproc)
build() {
  local preset=$1
  shift
  echo "=== release: $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target "$@"
}
build intro snowfield snowfield-pack xm2wav
build windows snowfield snowfield_pack_exe xm2wav_exe
build web snowfield

name=snowfield-$version
dir=dist/$name
# dist/ holds the one release last made.
rm -rf dist/snowfield-*
mkdir -p "$dir/docs"
for program in shell/snowfield tools/pack/snowfield-pack tools/xm2wav/xm2wav; do
  # Stripped: the symbols are half of each file and of no use to a user.
  strip -o "$dir/$(basename "$program")" "build/intro/$program"
done
cp build/windows/snowfield.exe build/windows/snowfield-pack.exe build/windows/xm2wav.exe \
  shell/platform/win32/snowfield.txt "$dir/"
# The page as the build writes it; its snowfield.pack, if any, is the build's
# empty one, and an unpacked page needs none.
cp -r build/web/web "$dir/web"
rm -f "$dir/web/snowfield.pack"

# The guide and the documents it links, as pages that any browser shows from
# the folder: GitHub's Markdown (cmark-gfm with its tables), an id on each
# heading for the links within a page, and the links to other documents and
# files pointed at their copies.
page() {
  local source=$1 target=$2 prefix=$3 title
  title=$(sed -n '1s/^# *//p' "$source")
  {
    printf '<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>%s</title>\n' "$title"
    printf '<style>body { max-width: 50em; margin: 2em auto; padding: 0 1em; font: 16px/1.5 sans-serif; }\n'
    printf 'img { max-width: 100%%; } table { border-collapse: collapse; } th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; }\n'
    printf 'code, pre { background: #f2f2f2; } pre { padding: 0.6em; overflow-x: auto; }</style>\n</head>\n<body>\n'
    cmark-gfm --unsafe -e table -e autolink "$source"
    printf '</body>\n</html>\n'
  } | perl -pe '
      s{<(h[1-6])>(.*?)</\1>}{ my ($tag, $text) = ($1, $2); (my $id = lc $text) =~ s/<[^>]*>//g;
        $id =~ s/&[a-z]+;//g; $id =~ s/[^a-z0-9 _-]//g; $id =~ s/ /-/g; "<$tag id=\"$id\">$text</$tag>" }ge;
      s{(href|src)="(?!#|[a-z]+:)(?:\.\./assets/font/)?([^"#]+?)(\.md)?(#[^"]*)?"}{
        "$1=\"'"$prefix"'$2" . ($3 ? ".html" : "") . ($4 // "") . "\"" }ge;' >"$target"
}
page docs/musicians.md "$dir/musicians.html" docs/
for linked in $(grep -oE '\]\([a-z_-]+\.md' docs/musicians.md | sed 's/^](//' | sort -u); do
  page "docs/$linked" "$dir/docs/${linked%.md}.html" ""
done
for picture in $(grep -oE '\]\([a-z_-]+\.png' docs/musicians.md | sed 's/^](//' | sort -u); do
  cp "docs/$picture" "$dir/docs/"
done
cp assets/font/glyphs.txt "$dir/docs/"

# A licence file goes with the programs when the tree has one.
licence=
for file in LICENSE LICENSE.txt LICENSE.md COPYING; do
  [ -f "$file" ] && { cp "$file" "$dir/"; licence=$file; }
done
[ -n "$licence" ] || echo "release: the tree has no licence file; the release has none"

(cd "$dir" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum >SHA256SUMS)
# The zip holds the folder, so that it unpacks into one; CMake writes it
# (libarchive), with each file's Unix mode, so the programs stay executable.
(cd dist && cmake -E tar cf "$name.zip" --format=zip "$name")

echo "=== release: $dir ($(du -sk "$dir" | cut -f1) KB), dist/$name.zip ($(stat -c %s "dist/$name.zip") bytes)" \
  "in $(($(date +%s) - started)) s ==="
