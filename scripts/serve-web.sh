#!/usr/bin/env bash
# Installs what is missing, builds the web page (the web preset) and serves
# its folder on 127.0.0.1, printing the address to open in a browser.
# Usage: scripts/serve-web.sh [PORT]   (default 8080; a free port if it is taken)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
cmake --preset web >/dev/null
cmake --build --preset web --target snowfield
exec node tests/web/static_server.js build/web/web "${1:-8080}"
