#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, validates it, installs it, starts the installed programs' --version and
# --help, purges it and checks that none of its files are left. Installing needs root: as any other
# user the check says so and stops without failing.
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
APP_ID=com.kalusoftware.KaluTAVI

if [ "$(id -u)" -ne 0 ]; then
  echo "package check skipped: it installs and purges the package, which needs root (CI runs it as root)."
  exit 0
fi
source "$TOP/scripts/common.sh"
install_packages desktop-file-utils appstream lintian

"$TOP/scripts/package.sh"
DEB="$(ls "${TAVI_PACKAGE_BUILD_DIR:-$TOP/build-package}"/package/kalu-tavi_*.deb)"
echo "package: $DEB"
work="$(mktemp -d)"

echo "== validators"
dpkg-deb -x "$DEB" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/$APP_ID.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$APP_ID.metainfo.xml"
for size in 16 22 24 32 48 64 128 256 512; do
  png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  file -b "$png" | grep -q "PNG image data, $size x $size," || { echo "wrong icon: $png" >&2; exit 1; }
done
# Errors fail the check; warnings are shown.
lintian --allow-root --fail-on error --display-level ">=warning" "$DEB"

# One check at a time on a machine: another worktree's run must not purge the package under this one.
exec 9>/var/lock/kalu-tavi-package-check.lock
flock -w 600 9 || { echo "another package check holds the lock" >&2; exit 1; }

if dpkg-query -W -f='${Status}' kalu-tavi 2>/dev/null | grep -q "install ok installed"; then
  echo "kalu-tavi is already installed on this machine; remove it first (apt-get purge kalu-tavi)." >&2
  exit 1
fi
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 kalu-tavi >/dev/null; }
cleanup() {
  if dpkg-query -W kalu-tavi >/dev/null 2>&1; then purge || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# What of the package's paths is on the machine before it comes (shared folders such as /usr/share).
dpkg-deb -c "$DEB" | sed -E 's/^([^ ]+ +){5}\.//; s/ -> .*//; s:/$::' | grep . >"$work/paths"
while IFS= read -r p; do [ -e "$p" ] || [ -L "$p" ] && echo "$p"; done <"$work/paths" >"$work/before" || true

echo "== install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "$DEB" >/dev/null
dpkg -L kalu-tavi >"$work/listed"
[ -d "/usr/lib/kalu-tavi/Kalu TAVI.app/Contents/MacOS" ] || { echo "suite tree missing" >&2; exit 1; }

echo "== installed programs (no display, no bus)"
version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS kalu-tavi --version)"
echo "$version"
[ "$version" = "Kalu TAVI $(dpkg-query -W -f='${Version}' kalu-tavi)" ] || { echo "unexpected version text" >&2; exit 1; }
engine="/usr/lib/kalu-tavi/Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app/Contents/MacOS/Kalu Sweep Agent"
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS "$engine" --help | grep -q -- "--preview"
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS kalu-sweep-agent --version
if [ -e /usr/share/man/man1/kalu-tavi.1.gz ] || ! grep -qs 'path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  man -w kalu-tavi kalu-sweep-agent >/dev/null
else
  echo "(this system's dpkg leaves out man pages; not checked)"
fi

echo "== purge"
purge
left=()
while IFS= read -r p; do
  { [ -e "$p" ] || [ -L "$p" ]; } || continue
  grep -Fxq -- "$p" "$work/before" || left+=("$p")
done <"$work/listed"
[ ! -e /usr/lib/kalu-tavi ] || left+=(/usr/lib/kalu-tavi)
if [ ${#left[@]} -gt 0 ]; then
  printf 'left after purge: %s\n' "${left[@]}" >&2
  exit 1
fi
echo "package check passed: built, validated, installed, started, purged without a trace ($(wc -l <"$work/listed") paths)"
