#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: installs what is missing, builds a Release tree in build-package/ (no tests)
# with Debian's hardening flags and runs CPack. Prints the path of the .deb.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
BUILD="${TAVI_PACKAGE_BUILD_DIR:-$TOP/build-package}"

# dpkg-dev: dpkg-shlibdeps and dpkg-buildflags; file: CPack's check for which files are programs.
install_packages "${RUNTIME_PACKAGES[@]}" dpkg-dev file

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$TOP" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVI_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)"
rm -rf "$BUILD/package"
(cd "$BUILD" && cpack -G DEB >/dev/null)
ls "$BUILD"/package/*.deb
