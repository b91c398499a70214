#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the packages twice, from two different paths, and compares them byte for byte; validates them
# (lintian --pedantic, desktop-file-validate, appstreamcli); checks that every place naming the version
# names the project's; installs the package without Recommends on a fresh minimal Debian root, where a
# missing dependency shows, runs ldd on every program and starts the installed programs; purges it
# and checks that none of its files are left. Everything happens in a temporary folder, so nothing
# root-owned lands in the checkout. Making the fresh root needs root: as any other user the check says
# so and stops without failing.
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
APP_ID=com.kalusoftware.KaluTAVI

if [ "$(id -u)" -ne 0 ]; then
  echo "package check skipped: it makes a Debian root to install the package on, which needs root (CI runs it as root)."
  exit 0
fi
# shellcheck source=scripts/common.sh
source "$TOP/scripts/common.sh"
install_packages desktop-file-utils appstream lintian debootstrap file

work="$(mktemp -d "${TMPDIR:-/tmp}/kalu-tavi-check.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package check failed: $*" >&2
  exit 1
}

echo "== two builds from two different paths"
mkdir -p "$work/a" "$work/b/one/folder/deeper"
TMPDIR="$work/a" TAVI_PACKAGE_DIR="$work/out-a" "$TOP/scripts/package.sh"
TMPDIR="$work/b/one/folder/deeper" TAVI_PACKAGE_DIR="$work/out" "$TOP/scripts/package.sh" >/dev/null
# .buildinfo and .changes say when they were built; everything else must be the same bytes.
for f in "$work/out"/*.deb "$work/out"/*.dsc "$work/out"/*.tar.xz; do
  cmp "$f" "$work/out-a/${f##*/}" || fail "${f##*/} differs between the two builds (not reproducible)"
done
echo "identical: $(cd "$work/out" && echo *.deb *.dsc *.tar.xz)"
DEB="$(ls "$work"/out/kalu-tavi_*_amd64.deb)"
ls "$work"/out/kalu-tavi-dbgsym_*.deb >/dev/null || fail "no -dbgsym package"

echo "== validators"
dpkg-deb -x "$DEB" "$work/files"
desktop-file-validate "$work/files/usr/share/applications/$APP_ID.desktop"
appstreamcli validate --no-net "$work/files/usr/share/metainfo/$APP_ID.metainfo.xml"
for size in 16 22 24 32 48 64 128 256 512; do
  png="$work/files/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  file -b "$png" | grep -q "PNG image data, $size x $size," || fail "wrong icon: $png"
done
# Clean at every level lintian has but the experimental one; debian/*lintian-overrides say why each
# override is there.
lintian --pedantic --display-info --allow-root --fail-on error,warning,info,pedantic "$work"/out/*.changes

echo "== one version"
project="$(sed -nE 's/^project\(KaluTAVI VERSION ([^ )]+).*/\1/p' "$TOP/CMakeLists.txt")"
version="$(dpkg-deb -f "$DEB" Version)"
check_version() { # what, the version it names
  [ "$2" = "$project" ] || fail "$1 says \"$2\", the project version is $project"
}
upstream="${version#*:}"
upstream="${upstream%-*}"
check_version "the package version" "$upstream"
check_version "the metainfo's newest release" \
  "$(grep -om1 '<release version="[^"]*"' "$work/files/usr/share/metainfo/$APP_ID.metainfo.xml" | cut -d'"' -f2)"
for page in kalu-tavi kalu-sweep-agent; do
  check_version "$page(1)" "$(zcat "$work/files/usr/share/man/man1/$page.1.gz" | sed -nE 's/^\.TH .*"Kalu TAVI ([^"]*)".*/\1/p')"
done
check_version "the upstream changelog" "$(zcat "$work/files/usr/share/doc/kalu-tavi/changelog.gz" | sed -nE '1s/^[^ ]+ \(([^)]*)\).*/\1/p')"
debian="$(zcat "$work/files/usr/share/doc/kalu-tavi/changelog.Debian.gz" | sed -nE '1s/^[^ ]+ \(([^)]*)\).*/\1/p')"
[ "$debian" = "$version" ] || fail "changelog.Debian says $debian, the package is $version"
suite="$work/files/usr/lib/kalu-tavi/Kalu TAVI.app"
while IFS= read -r -d '' plist; do
  check_version "${plist#"$suite"/}" "$(grep -A1 CFBundleShortVersionString "$plist" | sed -nE 's/.*<string>(.*)<\/string>.*/\1/p')"
done < <(find "$suite" -name Info.plist -print0)
echo "every place says $project"

echo "== a fresh Debian root, without Recommends"
mirror="$(sed -nE 's/^URIs: *([^ ]+).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)"
mirror="${mirror:-http://deb.debian.org/debian}"
root="$work/root"
mkdir -p /var/cache/kalu-tavi-check
printf 'Making a minimal Debian 12 root from %s ... ' "$mirror"
debootstrap --variant=minbase --cache-dir=/var/cache/kalu-tavi-check bookworm "$root" "$mirror" \
  >"$work/debootstrap.log" 2>&1 || { echo failed; tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
echo "done"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$DEB" "$root/tmp/"
# Its own process and mount namespaces: the programs it starts end with it, /proc is its own.
in_root() {
  unshare --fork --pid --mount --kill-child --mount-proc="$root/proc" \
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"
}
in_root apt-get update -qq >"$work/root-apt.log" 2>&1 || { tail -n 20 "$work/root-apt.log" >&2; fail "apt-get update in the fresh root"; }
in_root find / -xdev \( -path /proc -o -path /tmp \) -prune -o -print | sort >"$work/before"
echo "installing ${DEB##*/} and its dependencies"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "/tmp/${DEB##*/}" \
  >>"$work/root-apt.log" 2>&1 || { tail -n 20 "$work/root-apt.log" >&2; fail "installing the package"; }

echo "== installed programs (no display, no bus)"
# shellcheck disable=SC2016 # expanded inside the root
in_root sh -c 'find /usr/lib/kalu-tavi -type f -perm -u+x | while IFS= read -r p; do ldd "$p" | sed "s|^|$p: |"; done' >"$work/ldd"
! grep "not found" "$work/ldd" || fail "a library the package does not depend on"
installed="$(in_root kalu-tavi --version)"
echo "$installed"
[ "$installed" = "Kalu TAVI $upstream" ] || fail "kalu-tavi --version says \"$installed\""
engine="/usr/lib/kalu-tavi/Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app/Contents/MacOS/Kalu Sweep Agent"
in_root "$engine" --help | grep -q -- "--preview" || fail "the engine's --help"
in_root kalu-sweep-agent --version
# The window itself, on a throwaway home: still running after 5 s means it found its plugins and bundle.
status=0
in_root sh -c 'mkdir -p /tmp/home && HOME=/tmp/home QT_QPA_PLATFORM=offscreen timeout 5 kalu-tavi' \
  >"$work/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/window.log" >&2; fail "the window ended with status $status"; }
echo "the window ran for 5 s on the offscreen platform"

echo "== purge"
in_root dpkg -L kalu-tavi >"$work/listed"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq --autoremove kalu-tavi >>"$work/root-apt.log" 2>&1 ||
  fail "purging the package"
in_root find / -xdev \( -path /proc -o -path /tmp \) -prune -o -print | sort >"$work/after"
left="$(grep -Fxf "$work/listed" "$work/after" | grep -Fvx -f "$work/before" || true)"
[ -z "$left" ] || fail "left after purge: $left"
echo "package check passed: reproducible, lintian-clean, one version, installed on a fresh root, started, purged without a trace ($(wc -l <"$work/listed") paths)"
