#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages with dpkg-buildpackage: kalu-tavi, kalu-tavi-dbgsym and the source package
# (.dsc, the upstream and Debian tarballs), with their .buildinfo and .changes. It installs what is
# missing, builds in a temporary folder from the checkout's files (tracked and not ignored), and copies
# the results to build-package/package/ (or $TAVI_PACKAGE_DIR). SOURCE_DATE_EPOCH is the last commit's
# time, so the same tree gives the same packages byte for byte, wherever it is built.
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
OUT="${TAVI_PACKAGE_DIR:-$TOP/build-package/package}"

install_packages build-essential dpkg-dev debhelper xz-utils
if ! dpkg-checkbuilddeps "$TOP/debian/control" 2>/dev/null; then
  use_sudo
  apt_step "Installing the build dependencies of debian/control" build-dep --no-install-recommends "$TOP"
fi

# Also when root (sudo) builds a checkout that is the user's.
git_top() { git -c safe.directory="$TOP" -C "$TOP" "$@"; }
# Without a commit to date it, the time of debian/changelog's newest entry (as dpkg-buildpackage would).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git_top log -1 --format=%ct 2>/dev/null ||
    dpkg-parsechangelog -l "$TOP/debian/changelog" -S Timestamp)"
fi
export SOURCE_DATE_EPOCH

source_name="$(dpkg-parsechangelog -l "$TOP/debian/changelog" -S Source)"
version="$(dpkg-parsechangelog -l "$TOP/debian/changelog" -S Version)"
upstream="${version#*:}"
upstream="${upstream%-*}"
tree="$source_name-$upstream"

# dpkg-source makes the Debian tarball with the modes on disk, also of the folders tar makes.
umask 022
work="$(mktemp -d "${TMPDIR:-/tmp}/kalu-tavi-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The same bytes whoever checked the tree out: names sorted, one time, owner and mode normalised.
normalised_tar() {
  tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode='a+rX,u+w,go-w' --format=gnu "$@"
}
list_files() {
  if git_top rev-parse --git-dir >/dev/null 2>&1; then
    git_top ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
      [ -e "$TOP/$f" ] && printf '%s\0' "$f"
    done
  else
    (cd "$TOP" && find . \( -path ./.git -o -path './build*' \) -prune -o ! -type d -printf '%P\0')
  fi
}

echo "Building $source_name $version in $work (output: $OUT)"
mkdir "$work/$tree"
list_files | normalised_tar -C "$TOP" --null -T - -cf - | tar -C "$work/$tree" -xf -
normalised_tar -C "$work" --exclude="$tree/debian" -cf - "$tree" | xz -T1 -9 >"$work/${source_name}_$upstream.orig.tar.xz"

log="$work/build.log"
if ! (cd "$work/$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc >"$log" 2>&1); then
  tail -n 40 "$log" >&2
  mkdir -p "$OUT" && cp "$log" "$OUT/build.log"
  echo "dpkg-buildpackage failed; its whole output is in $OUT/build.log" >&2
  exit 1
fi

mkdir -p "$OUT"
rm -f "$OUT"/*.deb "$OUT"/*.dsc "$OUT"/*.tar.xz "$OUT"/*.buildinfo "$OUT"/*.changes "$OUT"/build.log
cp "$log" "$work"/*.deb "$work"/*.dsc "$work"/*.tar.xz "$work"/*.buildinfo "$work"/*.changes "$OUT/"
ls "$OUT"/*.deb "$OUT"/*.dsc
