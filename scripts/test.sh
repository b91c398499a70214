#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the suite with its tests and runs them under a private session bus.
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_and_build -DTAVI_BUILD_TESTS=ON

cd "$BUILD"
export QT_QPA_PLATFORM=offscreen
dbus-run-session -- ctest --output-on-failure --parallel "$(nproc)" "$@"
