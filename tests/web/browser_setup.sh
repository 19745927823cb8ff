# What the page's browser tests share before they start Chromium: the tools
# they drive, and puppeteer-core from this folder's lock file installed into
# the build tree. Sourced by the run_web_*.sh scripts.
#
#   browser_setup_tools          fails, naming it, when a tool is missing
#   browser_setup_modules DIR    `npm ci` into DIR unless DIR already holds
#                                this lock file's install; sets modules=DIR

browser_setup_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

browser_setup_tools() {
  local tool
  for tool in node npm /usr/bin/chromium pulseaudio pactl parec; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "missing tool: $tool (scripts/install-deps.sh test installs it)" >&2
      return 1
    fi
  done
}

browser_setup_modules() {
  modules=$1
  if ! cmp -s "$browser_setup_here/package-lock.json" "$modules/package-lock.json" ||
     [ ! -d "$modules/node_modules/puppeteer-core" ]; then
    rm -rf "$modules"
    mkdir -p "$modules"
    cp "$browser_setup_here/package.json" "$browser_setup_here/package-lock.json" "$modules/"
    (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
