#!/usr/bin/env bash
# Runs a command (by default the README's test command) in a throwaway Debian
# 12 root that has nothing installed, so that whatever the install script
# forgets fails here instead of hiding behind what this machine happens to have.
# Usage: scripts/fresh-root-test.sh [COMMAND ...]   (as root; COMMAND runs in
# the copied tree, default scripts/test.sh). Keep the root with KEEP_ROOT=1.
# FRESH_ROOT_FILES="PATH ..." copies these files of the tree too, even where
# git ignores them (a release's zip); FRESH_ROOT_BRING_BACK=PATH copies that
# folder of the root's tree back into this tree after the command (dist).
# Exit status: the command's; 125 when the root could not be made.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- scripts/test.sh
root=
log=$(mktemp "${TMPDIR:-/tmp}/snowfield-root-log.XXXXXX")

say() { echo "fresh root: $*"; }
cannot() {
  echo "!!! FRESH ROOT COULD NOT BE MADE: $* (log: $log)"
  tail -n 20 "$log" | sed 's/^/    /'
  exit 125
}

# Ends whatever still runs inside the root and takes its mounts down, deepest
# first; the root is deleted only once nothing is mounted under it.
cleanup() {
  [ -n "$root" ] && [ -d "$root" ] || return 0
  local pid mounts
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "${pid#/proc/}" 2>/dev/null
  done
  sleep 0.5
  mounts=$(awk -v r="$root" 'index($2, r "/") == 1 { print $2 }' /proc/mounts | sort -r)
  for mount_point in $mounts; do
    umount "$mount_point" 2>/dev/null || umount -l "$mount_point"
  done
  if awk -v r="$root" 'index($2, r "/") == 1 { found = 1 } END { exit !found }' /proc/mounts; then
    say "left $root in place: something is still mounted under it"
  elif [ -n "${KEEP_ROOT:-}" ]; then
    say "kept $root"
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

[ "$(id -u)" -eq 0 ] || cannot "it needs root (mmdebstrap --mode=root, chroot, mounts)"
"$repo/scripts/install-deps.sh" root >>"$log" 2>&1 || cannot "mmdebstrap could not be installed"

# The machine's own Debian sources for bookworm (its mirror, whatever it is),
# and its apt settings for reaching them.
sources=$(mktemp "${TMPDIR:-/tmp}/snowfield-root-XXXXXX.sources")
for file in /etc/apt/sources.list.d/*.sources; do
  [ -e "$file" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Suites:[^\n]*[ \t]bookworm([ \t\n]|-)/' "$file"
done >"$sources"
lists=$(mktemp "${TMPDIR:-/tmp}/snowfield-root-XXXXXX.list")
cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
  awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^bookworm(-[a-z]+)?$/) { print; break } }' >"$lists"
mirrors=()
[ -s "$sources" ] && mirrors+=("$sources")
[ -s "$lists" ] && mirrors+=("$lists")
[ ${#mirrors[@]} -gt 0 ] || cannot "this machine has no apt source for bookworm"
settings=$(mktemp "${TMPDIR:-/tmp}/snowfield-root-XXXXXX.conf")
cat /etc/apt/apt.conf /etc/apt/apt.conf.d/* 2>/dev/null |
  grep -E '^[[:space:]]*Acquire::(https?::Proxy|Check-Valid-Until|Check-Date|Retries)' >"$settings"
apt_settings=()
[ -s "$settings" ] && apt_settings+=("--aptopt=$settings")

root=$(mktemp -d "${TMPDIR:-/tmp}/snowfield-root.XXXXXX")
started=$(date +%s)
if ! mmdebstrap --mode=root --variant=minbase "${apt_settings[@]}" bookworm "$root" \
    "${mirrors[@]}" >>"$log" 2>&1; then
  cannot "mmdebstrap failed"
fi
rm -f "$sources" "$lists" "$settings"
say "Debian 12 minbase made in $(($(date +%s) - started)) s at $root"

mount -t proc proc "$root/proc" && mount -t sysfs sysfs "$root/sys" &&
  mount --bind /dev "$root/dev" && mount --bind /dev/pts "$root/dev/pts" &&
  mount -t tmpfs tmpfs "$root/dev/shm" && mount -t tmpfs tmpfs "$root/tmp" ||
  cannot "could not mount proc, sys, dev and tmp in the root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# npm in the root is set up as this machine's npm is: its global settings,
# the certificate file that they name, and the machine's own certificate
# authorities, which the root's ca-certificates adds to its bundle when the
# install script installs it.
if [ -d /usr/local/share/ca-certificates ]; then
  mkdir -p "$root/usr/local/share/ca-certificates" &&
    cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
for npmrc in /etc/npmrc /usr/etc/npmrc; do
  [ -f "$npmrc" ] || continue
  # Settings only: no line that could carry a credential.
  mkdir -p "$root$(dirname "$npmrc")" &&
    grep -viE 'auth|token|password|username|email' "$npmrc" >"$root$npmrc"
  cafile=$(sed -n 's/^ *cafile *= *//p' "$npmrc" | tail -n 1)
  if [ -n "$cafile" ] && [ -f "$cafile" ]; then
    mkdir -p "$root$(dirname "$cafile")" && cp "$cafile" "$root$cafile"
  fi
done

# The tree as it stands: tracked files and new ones, not what git ignores.
mkdir -p "$root/src/snowfield"
(cd "$repo" && git ls-files -z --cached --others --exclude-standard |
  tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$root/src/snowfield" ||
  cannot "could not copy the tree"
for file in ${FRESH_ROOT_FILES:-}; do
  (cd "$repo" && cp --parents "$file" "$root/src/snowfield/") || cannot "could not copy $file"
done

say "running $* in /src/snowfield"
started=$(date +%s)
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb LANG=C.UTF-8 \
  /bin/bash -c 'cd /src/snowfield && exec "$@"' command "$@"
status=$?
say "the command ended with status $status after $(($(date +%s) - started)) s"
if [ -n "${FRESH_ROOT_BRING_BACK:-}" ] && [ -d "$root/src/snowfield/$FRESH_ROOT_BRING_BACK" ]; then
  rm -rf "${repo:?}/$FRESH_ROOT_BRING_BACK"
  cp -r "$root/src/snowfield/$FRESH_ROOT_BRING_BACK" "$repo/$FRESH_ROOT_BRING_BACK" &&
    say "brought $FRESH_ROOT_BRING_BACK back"
fi
rm -f "$log"
exit $status
